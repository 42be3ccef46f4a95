// Writes the formats tests' hostile files (tests/HostileFiles.h), each under
// its own name, into the folder given: seeds for the fuzz targets' runs at
// the library's own pixel limit, and files to read by hand beside the peer
// tools.

#include <cstdio>
#include <fstream>
#include <string>

#include "imaging/core/QkStartup.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "imaging/formats/tests/HostileFiles.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: hostile_samples <folder>\n");
        return 2;
    }
    InstallBrelvixIOStartup();
    LibraryStaticInit();
    for (const hostile::THostileFile& file : hostile::HostileFiles()) {
        const std::vector<uint8_t> bytes = file.Build();
        std::ofstream out(std::string(argv[1]) + "/" + file.Name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "hostile_samples: cannot write %s into %s\n", file.Name.c_str(), argv[1]);
            return 1;
        }
    }
    LibraryStaticFinal();
    return 0;
}
