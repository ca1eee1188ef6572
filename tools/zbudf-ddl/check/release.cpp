// The release of the server being checked, read from that server's own
// files rather than assumed from the machine the tool was built on: a
// Firebird 5 installed from its official tarball into /opt/firebird and a
// Firebird 3 from Debian's packages differ in what they apply without a
// UdfAccess line, in where their UDF and plugins folders lie and in the name
// of their service.
//
// Two layouts are known. The official one (/opt/firebird, or another
// install.sh -path) holds firebird.conf beside bin/, lib/, plugins/ and UDF/;
// its client library lib/libfbclient.so.X.Y.Z names the release, or else its
// security database securityN.fdb; install.sh names the service firebird for
// /opt/firebird and firebird.PATH (slashes as '_') for any other folder.
// Debian's packages keep firebird.conf in /etc/firebird/X.Y, the server in
// /usr/lib/TRIPLET/firebird/X.Y and name the service firebirdX.Y.
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "check/findings.h"

namespace zbddl {

namespace {

namespace fs = std::filesystem;

// The release major number of an official-layout root; 0 when the folder
// holds neither a versioned client library nor a security database.
int official_major(const fs::path& root)
{
    std::error_code ec;
    static const std::regex client(R"(libfbclient\.so\.(\d+)\.\d+\.\d+)");
    static const std::regex security(R"(security(\d+)\.fdb)");
    int from_security = 0;
    for (const fs::path& dir : {root / "lib", root}) {
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            std::smatch m;
            if (std::regex_match(name, m, client)) return std::atoi(m[1].str().c_str());
            if (std::regex_match(name, m, security)) from_security = std::atoi(m[1].str().c_str());
        }
        ec.clear();
    }
    return from_security;
}

// install.sh's name for the service of a root other than /opt/firebird.
std::string official_service(const std::string& root)
{
    if (root == "/opt/firebird") return "firebird";
    std::string name = root.size() > 1 ? root.substr(1) : "root";
    for (char& c : name)
        if (c == '/') c = '_';
    return "firebird." + name;
}

}  // namespace

std::string udf_access_default(int major)
{
    // Firebird 3 restricts UDFs to its UDF folder without a line; from
    // Firebird 4 on the server calls none.
    return major == 3 ? "Restrict UDF" : "None";
}

ServerRelease server_release(const std::string& conf_file, const std::string& root)
{
    ServerRelease release;
    std::error_code ec;
    const fs::path r(root);
    if (fs::exists(r / "bin" / "firebird", ec) || fs::exists(r / "bin" / "fbguard", ec) ||
        fs::exists(r / "lib", ec)) {
        if (int major = official_major(r); major > 0) {
            release.major = major;
            release.source = root + " (official layout)";
            release.udf_dir = (r / "UDF").string();
            release.plugins_dir = (r / "plugins").string();
            release.service = official_service(root);
            return release;
        }
    }
    // Debian's packages: /etc/firebird/X.Y/firebird.conf.
    static const std::regex debian(R"(/etc/firebird/((\d+)\.\d+)/firebird\.conf)");
    std::smatch m;
    const std::string conf = canonical(conf_file);
    if (std::regex_match(conf, m, debian)) {
        release.major = std::atoi(m[2].str().c_str());
        release.source = conf + " (Debian's packages)";
        release.service = "firebird" + m[1].str();
        for (const char* lib : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib/i386-linux-gnu",
                                "/usr/lib"}) {
            const fs::path server = fs::path(lib) / "firebird" / m[1].str();
            if (fs::is_directory(server / "plugins", ec)) {
                release.udf_dir = (server / "UDF").string();
                release.plugins_dir = (server / "plugins").string();
                break;
            }
        }
    }
    return release;
}

}  // namespace zbddl
