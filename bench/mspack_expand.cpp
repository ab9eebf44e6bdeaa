// The peer of the installer's SZDD expansion: libmspack as it comes, its own file handling and all, expanding
// one file in the library's plainest loop.
//
//   bench_mspack_expand SOURCE DESTINATION
#include <cstdio>
#include <mspack.h>

int main(int Argc, char** Argv) {
    if (Argc != 3) {
        std::fprintf(stderr, "usage: bench_mspack_expand SOURCE DESTINATION\n");
        return 2;
    }
    int SelfTest = 0;
    MSPACK_SYS_SELFTEST(SelfTest);
    msszdd_decompressor* Szdd =
        SelfTest == MSPACK_ERR_OK ? mspack_create_szdd_decompressor(nullptr) : nullptr;
    if (Szdd == nullptr) {
        std::fprintf(stderr, "bench_mspack_expand: libmspack cannot be used\n");
        return 1;
    }
    int Result = MSPACK_ERR_OPEN;
    if (msszddd_header* Header = Szdd->open(Szdd, Argv[1])) {
        Result = Szdd->extract(Szdd, Header, Argv[2]);
        Szdd->close(Szdd, Header);
    }
    mspack_destroy_szdd_decompressor(Szdd);
    if (Result != MSPACK_ERR_OK) {
        std::fprintf(stderr, "bench_mspack_expand: %s cannot be expanded (libmspack error %d)\n", Argv[1],
                     Result);
        return 1;
    }
    return 0;
}
