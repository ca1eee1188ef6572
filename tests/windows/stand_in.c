/* Stand-ins for the files of a Windows Firebird server's root that the
 * check of zbudf-ddl.exe reads but never runs, built by check_root.sh with
 * either bitness's compiler: firebird.exe (with the release of stand_in.rc)
 * and, with STAND_IN_DLL, a DLL with the exports of zbUdf.dll, zbUdr.dll,
 * ib_util.dll and plugins\udr_engine.dll, whose machine type is what the
 * check compares. */
#ifdef STAND_IN_DLL
__declspec(dllexport) int getparam(const int* n)
{
    (void)n;
    return 0;
}
__declspec(dllexport) const char* getudf(const unsigned* i)
{
    (void)i;
    return 0;
}
__declspec(dllexport) void* firebird_udr_plugin(void)
{
    return 0;
}
__declspec(dllexport) void* ib_util_malloc(long n)
{
    (void)n;
    return 0;
}
#else
int main(void)
{
    return 0;
}
#endif
