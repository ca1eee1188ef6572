// The PE header of a program or DLL, read from the file: the machine type
// the Windows loader compares with the process's, which is why a 32-bit DLL
// in a 64-bit server (or the reverse) "could not be found". And the release
// in a program's version resource.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <fstream>

#include "windows/check/findings.h"

namespace zbddl {

namespace {

uint32_t little_endian(const unsigned char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

PeImage read_pe(const std::string& path)
{
    PeImage image;
    if (!is_file(path)) {
        image.why = "no such file";
        return image;
    }
    image.exists = true;
    std::ifstream in(path, std::ios::binary);
    unsigned char dos[64];
    if (!in.read(reinterpret_cast<char*>(dos), sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') {
        image.why = "no MZ header";
        return image;
    }
    // e_lfanew: where the PE signature lies; a real one is within the
    // first few KB.
    const uint32_t pe_at = little_endian(dos + 0x3c, 4);
    unsigned char header[24];
    if (pe_at > (1u << 20) || !in.seekg(pe_at) || !in.read(reinterpret_cast<char*>(header), sizeof header) ||
        header[0] != 'P' || header[1] != 'E' || header[2] != 0 || header[3] != 0) {
        image.why = "no PE header";
        return image;
    }
    image.read = true;
    image.machine = little_endian(header + 4, 2);
    image.dll = (little_endian(header + 22, 2) & IMAGE_FILE_DLL) != 0;
    return image;
}

std::string machine_name(unsigned machine)
{
    switch (machine) {
        case IMAGE_FILE_MACHINE_AMD64: return "64-bit (x64)";
        case IMAGE_FILE_MACHINE_I386: return "32-bit (x86)";
        case 0xaa64: return "ARM64";
        case IMAGE_FILE_MACHINE_ARMNT: return "32-bit ARM";
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "machine 0x%04x", machine);
            return text;
        }
    }
}

unsigned own_machine()
{
    return sizeof(void*) == 8 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386;
}

std::optional<Release> file_release(const std::string& path)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return std::nullopt;
    std::string data(size, '\0');
    if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return std::nullopt;
    void* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), "\\", &fixed, &length) || !fixed || length < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    if (info->dwSignature != 0xfeef04bd) return std::nullopt;
    return Release{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS)};
}

}  // namespace zbddl
