// The server check on Windows, over a server's root folder (the one holding
// firebird.exe): the server's program and release, ib_util.dll, zbUdf.dll
// in UDF\ and zbUdr.dll in the UDR engine's folder, each DLL's machine type
// against firebird.exe's (a DLL of the other bitness fails as "module name
// or entrypoint could not be found"), the DLLs loading and zbUdf.dll's
// catalogue, and UdfAccess as the server reads it. A line per finding, as on
// Linux; the exit status is 1 when any fails, 3 when none fails but one is
// left to do (what the service's account may read is never judged here).
#include <windows.h>

#include <cstdio>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/module.h"
#include "catalogue/text.h"
#include "jobs.h"
#include "windows/check/findings.h"
#include "windows/paths.h"

namespace zbddl {

constinit const CheckOptions check_options = {
    option_root | option_udr, 0, false,
    "       zbudf-ddl --check [--udr] [--root DIR]\n"
    "  why the Windows server of root folder DIR (default: the tool's folder when\n"
    "  it holds firebird.exe, else C:\\Program Files\\Firebird\\Firebird_N_0) may\n"
    "  refuse the modules (with --udr: zbUdr.dll only): a line with a verdict per\n"
    "  finding; exit status 3 when nothing fails but something is left to do\n"};

namespace {

// The root when --root is not given: the tool's own folder when firebird.exe
// lies there, else the newest of the installers' folders that holds one,
// else the installer's folder of Firebird 5.
std::string default_root()
{
    // The tool's own folder goes first, so a copy unpacked into a server's root checks that server
    // even when an installer's folder holds another.
    const std::string own = program_folder();
    if (is_file(join(own, "firebird.exe"))) return own;
    // The program folder is the outer loop: all three releases under C:\Program Files are tried
    // before any under (x86). With Firebird_3_0 in the first and Firebird_5_0 in the second, 3_0
    // is taken.
    for (const char* program_files : {"C:\\Program Files", "C:\\Program Files (x86)"})
        for (const char* release : {"5_0", "4_0", "3_0"}) {
            const std::string root = std::string(program_files) + "\\Firebird\\Firebird_" + release;
            if (is_file(join(root, "firebird.exe"))) return root;
        }
    // No firebird.exe was found here either. The path is returned all the same, so that
    // server_finding can name a concrete folder in its failure and advise --root.
    return "C:\\Program Files\\Firebird\\Firebird_5_0";
}

// Only the x86 machine type gives win32; every other value, ARM64 included, gives win64. For a
// 64-bit server the name is "zbUdf-", the version, then "-win64.zip".
std::string zip_name(unsigned machine)
{
    return std::string("zbUdf-" ZBUDF_VERSION "-") + (machine == IMAGE_FILE_MACHINE_I386 ? "win32" : "win64") +
           ".zip";
}

// What the later findings compare against. release is empty both when firebird.exe could not be
// read and when it has no version resource, so a reader must test image.read and release
// separately.
struct Server {
    PeImage image;
    std::optional<Release> release;
};

// A failure here does not end the check: the other findings still run, and they leave out the
// comparison with the server's machine type when image.read is false.
Finding server_finding(const std::string& root, const Server& server)
{
    const std::string exe = join(root, "firebird.exe");
    if (!server.image.exists)
        return {Verdict::fail, "server: no firebird.exe in " + root,
                "name the server's root folder, the one holding firebird.exe, with --root DIR"};
    if (!server.image.read)
        return {Verdict::fail, "server: " + exe + " is no Windows program: " + server.image.why,
                "name the server's root folder, the one holding firebird.exe, with --root DIR"};
    // An unknown release still gives ok. It matters only to udf_access_finding, which needs the
    // release when firebird.conf has no UdfAccess line.
    std::string release = "release unknown (no version resource)";
    if (server.release)
        release = "Firebird " + std::to_string(server.release->major) + "." + std::to_string(server.release->minor);
    return {Verdict::ok, "server: " + exe + ", " + machine_name(server.image.machine) + ", " + release, ""};
}

// A DLL the server loads: there, and of the server's machine type.
Finding dll_finding(const std::string& label, const std::string& path, const PeImage& image, const Server& server,
                    const std::string& missing_fix)
{
    if (!image.exists) return {Verdict::fail, label + ": no " + path, missing_fix};
    // An .exe renamed to .dll reads well but lacks the DLL flag, so it fails here without a
    // reason; image.why is added only when the header itself could not be read.
    if (!image.read || !image.dll)
        return {Verdict::fail, label + ": " + path + " is no DLL" + (image.read ? "" : ": " + image.why), missing_fix};
    // Compared only when the server's header was read; otherwise its machine is 0 and every DLL
    // would seem to be of the wrong bitness. The ok text below then drops ", as the server" for
    // the same reason.
    if (server.image.read && image.machine != server.image.machine)
        return {Verdict::fail,
                label + ": " + path + " is " + machine_name(image.machine) + ", the server " +
                    machine_name(server.image.machine) +
                    ": the server cannot load it (\"module name or entrypoint could not be found\")",
                "replace it with the one of the server's bitness: " + missing_fix};
    return {Verdict::ok, label + ": " + path + ", " + machine_name(image.machine) + (server.image.read ? ", as the server" : ""),
            ""};
}

// Whether this program can load a DLL of the server's machine type; the
// reason when it cannot.
std::optional<std::string> cannot_load_here(const Server& server)
{
    // nullopt means that loading may be tried. That includes a server whose header could not be
    // read: there is then nothing to compare, and the load itself gives the answer.
    if (!server.image.read || server.image.machine == own_machine()) return std::nullopt;
    return "this zbudf-ddl.exe is " + machine_name(own_machine()) + ", the server " +
           machine_name(server.image.machine);
}

// Expects a module that already passed dll_finding, and the root's ib_util.dll loaded beforehand
// where possible, since zbUdf.dll imports it. check_server keeps that order.
Finding catalogue_finding(const std::string& module, const Server& server)
{
    if (auto why = cannot_load_here(server))
        return {Verdict::todo, "catalogue: not read: " + *why,
                "run the zbudf-ddl.exe of " + zip_name(server.image.machine) + " (zbudf-ddl.exe --check)"};
    Catalogue catalogue = read_catalogue(module);
    // Two failures are told apart. A module that did not load may lack ib_util.dll, so the advice
    // names that first; one that loaded but still gave an error can only be replaced.
    if (!catalogue.loaded)
        return {Verdict::fail, "catalogue: " + catalogue.error,
                "put back ib_util.dll if a line above says it is missing, else take UDF\\zbUdf.dll from " +
                    zip_name(server.image.machine) + " again"};
    if (!catalogue.error.empty())
        return {Verdict::fail, "catalogue: " + catalogue.error,
                "take UDF\\zbUdf.dll from " + zip_name(server.image.machine) + " again"};
    return {Verdict::ok,
            "catalogue: " + module + " loads, " + std::to_string(catalogue.declarations.size()) + " entries read", ""};
}

// UdfAccess of firebird.conf against UDF\zbUdf.dll. For MODULE_NAME 'zbUdf'
// the server tries "zbUdf." (the file zbUdf, no extension), then
// "zbUdf.DLL", each in every folder of the Restrict list in turn, relative
// ones under the root, and loads the first it finds; under Full it looks a
// name without a folder up nowhere.
Finding udf_access_finding(const std::string& root, const Server& server)
{
    const std::string conf = join(root, "firebird.conf");
    const std::string module_dir = join(root, "UDF");
    const std::string module = join(module_dir, "zbUdf.dll");
    const std::string wanted = "UdfAccess = Restrict UDF";
    std::string why;
    // Two optionals in one: the outer is empty when the file cannot be read, the inner when it was
    // read but has no UdfAccess line. Only the first is a failure at once.
    const auto read = first_setting(conf, "UdfAccess", why);
    if (!read)
        return {Verdict::fail, "UdfAccess: cannot read " + conf + ": " + why,
                "name the server's root folder, where its firebird.conf lies, with --root DIR"};
    const std::optional<ConfLine>& setting = *read;
    std::string value;
    std::string where;
    if (setting) {
        value = setting->value;
        where = conf + " line " + std::to_string(setting->number) + ": " + setting->text;
    } else if (server.release) {
        // The default depends on the major release alone: 3.0 gives "Restrict UDF", which goes
        // through the list below like a written line, while 4.0 and 5.0 give "None".
        value = server.release->major < 4 ? "Restrict UDF" : "None";
        where = conf + ": no UdfAccess line, so Firebird " + std::to_string(server.release->major) + "." +
                std::to_string(server.release->minor) + "'s default, " + value;
    } else {
        return {Verdict::todo,
                "UdfAccess: " + conf + " has no UdfAccess line, and the release of the server is unknown: "
                "Firebird 3 then allows UDF, Firebird 4 and later no folder",
                "add the line: " + wanted};
    }
    // A line that exists must be replaced, not followed by a second one, because the server would
    // not read the second.
    const std::string fix_line = setting ? "replace line " + std::to_string(setting->number) +
                                               " (the server reads only the first UdfAccess line) with: " + wanted
                                         : "add the line: " + wanted;
    // Must come before the list is split: substr(9) below throws for a value shorter than nine
    // characters, so only a value with a Restrict list may get past this line.
    if (auto refused = refused_udf_access(value, where, fix_line)) return *refused;
    std::vector<std::string> dirs;
    std::string listed;
    // Skips the nine characters of "Restrict " and walks the entries: "Restrict UDF;ext" leaves
    // "UDF;ext", then "ext", then nothing, which ends the loop.
    for (std::string_view rest = std::string_view(value).substr(9); !rest.empty();) {
        const size_t semi = rest.find(';');
        const std::string entry(trim(rest.substr(0, semi)));
        // Without a further semicolon semi is npos, and semi + 1 would wrap to 0 and give the same
        // rest again without end; hence the empty view.
        rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
        // Stray semicolons, as in "UDF;;ext", give empty entries. Passed on, one would be joined
        // to the root and count as a listed folder.
        if (entry.empty()) continue;
        // dirs holds the full folders in the order of the list, which decides what is found first;
        // listed keeps the entries as written, for the messages.
        dirs.push_back(under(root, entry));
        listed += (listed.empty() ? "" : "; ") + entry;
    }
    std::optional<std::string> found;
    // The name is the outer loop, so a file zbUdf in the last folder wins over zbUdf.dll in the
    // first. Once found is set, the remaining rounds change nothing.
    for (const char* name : {"zbUdf", "zbUdf.dll"})
        for (const std::string& d : dirs)
            if (!found && is_file(join(d, name))) found = join(d, name);
    if (found && same_path(*found, module))
        return {Verdict::ok, "UdfAccess: " + where + " allows " + module_dir + ": the server loads " + *found, ""};
    if (found)
        return {Verdict::fail, "UdfAccess: " + where + ": the server loads " + *found + ", not " + module,
                "remove " + *found + ", or list UDF before its folder"};
    // Reached only when no listed folder holds the module. The setting is then judged by itself:
    // ok if it allows UDF, as the missing DLL has its own finding from dll_finding.
    for (const std::string& d : dirs)
        if (same_path(d, module_dir))
            return {Verdict::ok, "UdfAccess: " + where + " allows " + module_dir + ", where zbUdf.dll belongs", ""};
    // With "Restrict ext" the advice offers both the plain line and "UdfAccess = Restrict ext;
    // UDF", so that modules in the other folders stay allowed.
    return {Verdict::fail,
            "UdfAccess: " + where + " allows " + (dirs.empty() ? "no folder" : listed) + ", not " + module_dir,
            fix_line + (listed.empty() ? "" : " (or keep the others: UdfAccess = Restrict " + listed + "; UDF)")};
}

// zbUdr.dll in the folders of plugins.conf's UDR_config block, where the
// UDR engine (plugins\udr_engine.dll) looks for EXTERNAL NAME 'zbUdr!...'.
void udr_findings(const std::string& root, const Server& server, bool required, std::vector<Finding>& findings)
{
    const std::string plugins_conf = join(root, "plugins.conf");
    const std::string udr_dir = join(join(root, "plugins"), "udr");
    // Names a zip even when firebird.exe could not be read, by taking this program's own bitness
    // instead.
    const std::string zip = zip_name(server.image.read ? server.image.machine : own_machine());
    std::string why;
    const auto folders = udr_folders(plugins_conf, root, why);
    if (!folders) {
        findings.push_back({Verdict::fail, "UDR module: cannot read the UDR path of " + plugins_conf + ": " + why,
                            "put back the server's plugins.conf, whose UDR_config block names " + udr_dir});
        return;
    }
    std::optional<std::string> module;
    std::string listed, missing;
    for (const std::string& f : *folders) {
        listed += (listed.empty() ? "" : ", ") + f;
        // A folder that is configured but absent is no finding of its own; it is only mentioned
        // when no folder holds zbUdr.dll.
        if (!is_folder(f)) missing += (missing.empty() ? "" : ", ") + f;
        // The first folder in the order of the path wins; later copies are not looked at.
        if (!module && is_file(join(f, "zbUdr.dll"))) module = join(f, "zbUdr.dll");
    }
    if (!module) {
        const std::string what = "UDR module: no zbUdr.dll in the UDR path of " + plugins_conf + " (" +
                                 (listed.empty() ? "none" : listed) + ")" +
                                 (missing.empty() ? "" : "; no folder " + missing);
        const std::string place = folders->empty() ? udr_dir : folders->front();
        const std::string fix = (is_folder(place) ? "" : "make the folder " + place + " and ") +
                                "put plugins\\udr\\zbUdr.dll of " + zip + " in " + place +
                                (same_path(place, udr_dir) ? " (unpacking the zip into " + root + " does it)" : "");
        // required is set by --udr. Without it a missing zbUdr.dll is only skipped, since a server
        // may use the UDF module alone.
        if (required)
            findings.push_back({Verdict::fail, what, fix});
        else
            findings.push_back({Verdict::skip, what + ": the external routines are not in use", "to use them: " + fix});
        return;
    }
    const PeImage image = read_pe(*module);
    Finding dll = dll_finding("UDR module", *module, image, server, "put plugins\\udr\\zbUdr.dll of " + zip + " there");
    // Only a DLL that passed may be loaded below; the engine is still checked first, so one run
    // reports both problems.
    const bool placed = dll.verdict == Verdict::ok;
    if (placed) dll.what += ", in the UDR path of " + plugins_conf;
    findings.push_back(dll);
    const std::string engine = join(join(root, "plugins"), "udr_engine.dll");
    if (!is_file(engine))
        findings.push_back({Verdict::fail, "UDR engine: no " + engine + ", which loads zbUdr.dll",
                            "repair the server's installation: its installer puts plugins\\udr_engine.dll there"});
    if (!placed) return;
    if (auto not_here = cannot_load_here(server)) {
        findings.push_back({Verdict::todo, "UDR module: not loaded: " + *not_here,
                            "run the zbudf-ddl.exe of " + zip + " (zbudf-ddl.exe --check)"});
        return;
    }
    std::string load_error;
    // A matching header does not prove that the DLL loads, as one of its imports may be missing;
    // so it is loaded for real. The handle is not released and the DLL stays in this process until
    // it ends.
    void* handle = load_module(*module, load_error);
    if (!handle)
        findings.push_back({Verdict::fail, "UDR module: cannot load " + *module + ": " + load_error,
                            "take plugins\\udr\\zbUdr.dll from " + zip + " again"});
    else if (!module_symbol(handle, "firebird_udr_plugin"))
        findings.push_back({Verdict::fail, "UDR module: " + *module + " has no entry point firebird_udr_plugin",
                            "take plugins\\udr\\zbUdr.dll from " + zip + " again"});
    else
        findings.push_back({Verdict::ok, "UDR module: " + *module + " loads", ""});
}

}  // namespace

// Findings are gathered in order and printed together at the end, and no failure returns early.
// firebird.exe is read first because each DLL is measured against it.
int check_server(const Request& request)
{
    const bool udr_only = request.has(option_udr);
    // Made absolute once here, so that the paths joined to it, in messages and in loads, do not
    // depend on the current folder.
    const std::string root = full_path(request.root.empty() ? default_root() : request.root);
    std::vector<Finding> findings;

    Server server;
    server.image = read_pe(join(root, "firebird.exe"));
    if (server.image.read) server.release = file_release(join(root, "firebird.exe"));
    findings.push_back(server_finding(root, server));
    const std::string zip = zip_name(server.image.read ? server.image.machine : own_machine());

    if (!udr_only) {
        // ib_util.dll of the root is the one zbUdf.dll imports (zbUdr.dll
        // does not); loaded here first, as the server has it loaded, when
        // this program can.
        const std::string ib_util = join(root, "ib_util.dll");
        const PeImage ib_util_image = read_pe(ib_util);
        findings.push_back(dll_finding("ib_util.dll", ib_util, ib_util_image, server,
                                       "put back the ib_util.dll of this server's release and bitness, which "
                                       "its installer puts in " + root));
        std::string ignored;
        // back() is the ib_util.dll finding just added, so nothing may be pushed in between. The
        // reason for a failed load is dropped: if zbUdf.dll then cannot load, catalogue_finding
        // reports it and points to ib_util.dll.
        if (findings.back().verdict == Verdict::ok && !cannot_load_here(server)) load_module(ib_util, ignored);

        const std::string udf_dir = join(root, "UDF");
        const std::string module = join(udf_dir, "zbUdf.dll");
        const PeImage image = read_pe(module);
        findings.push_back(dll_finding("UDF module", module, image, server,
                                       (is_folder(udf_dir) ? "" : "make the folder " + udf_dir + " and ") +
                                           "put UDF\\zbUdf.dll of " + zip + " there (unpacking the zip into " +
                                           root + " does it)"));
        // Loading is tried only after the file and its machine type passed; otherwise the same
        // cause would be reported as a second failure.
        if (findings.back().verdict == Verdict::ok)
            findings.push_back(catalogue_finding(module, server));
        else
            findings.push_back({Verdict::skip, "catalogue: not read", ""});
        // Runs even when zbUdf.dll is missing, so that a wrong setting shows in the same run and
        // not only after the DLL is in place.
        findings.push_back(udf_access_finding(root, server));
    }
    udr_findings(root, server, udr_only, findings);
    // Added on every run, whatever else was found. By the exit rule in the usage text, a run
    // without a failure therefore ends with 3, not 0.
    findings.push_back({Verdict::todo,
                        "access: what the account of the Firebird service may read is not judged here",
                        "in the Properties of " + root +
                            ", Security, let that account (LocalSystem unless the service was set to "
                            "another) Read & execute the folder and the files in it"});

    // The status is kept while the reminder about restarting is printed, so that the reminder
    // comes after the findings.
    const int status = report_findings(findings);
    std::printf("The server reads firebird.conf only when it starts: after a change restart its service\n"
                "(as Administrator: net stop FirebirdServerDefaultInstance, then\n"
                "net start FirebirdServerDefaultInstance).\n");
    return status;
}

}  // namespace zbddl
