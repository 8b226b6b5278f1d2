// lx_store_document <preset> <serial> <product> <file>: writes the raw store bytes of a simulated
// monitor that holds a monitor-information document (ten colour modes, the first two with a
// profile policy), made by the agent's own writer, for the StoreBlocks child of a configured
// Monitor. Exit code 0 when the file was written whole.
#include <cstdio>
#include <fstream>

#include "StoredDocument.h"

int main(int argc, char** argv) {
    lxsim::Preset preset;
    if (argc != 5 || !lxsim::PresetFromName(argv[1], &preset)) {
        std::fprintf(stderr, "usage: lx_store_document <preset> <serial> <product> <file>\n");
        return 2;
    }
    const std::filesystem::path file = argv[4];
    const std::string bytes = lxtest::StoreBytes(preset, argv[2], argv[3], file.string() + ".scratch");
    std::error_code ignored;
    std::filesystem::remove_all(file.string() + ".scratch", ignored);
    if (bytes.empty()) {
        std::fprintf(stderr, "lx_store_document: the document could not be written\n");
        return 1;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out ? 0 : 1;
}
