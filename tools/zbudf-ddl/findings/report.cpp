// The report of a server check: a line per finding, then the verdict on all.
#include <cstdio>

#include "findings/findings.h"

namespace zbddl {

int report_findings(const std::vector<Finding>& findings)
{
    bool failed = false, to_do = false;
    for (const Finding& f : findings) {
        const char* mark = f.verdict == Verdict::ok     ? "[ ok ]"
                           : f.verdict == Verdict::fail ? "[FAIL]"
                           : f.verdict == Verdict::todo ? "[TODO]"
                                                        : "[ -- ]";
        std::printf("%s %s\n", mark, f.what.c_str());
        // A finding with an empty fix prints its verdict line alone.
        if (!f.fix.empty())
            std::printf("       %s %s\n", f.verdict == Verdict::todo ? "do:" : "fix:", f.fix.c_str());
        failed = failed || f.verdict == Verdict::fail;
        to_do = to_do || f.verdict == Verdict::todo;
    }
    std::printf("%s\n", failed  ? "Some checks failed: change what they say, then restart the server."
                        : to_do ? "No check failed, but not all could be judged: do what the [TODO] lines say."
                                : "All checks passed.");
    return failed ? 1 : to_do ? 3 : 0;
}

}  // namespace zbddl
