// archive-writer DESCRIPTION OUT.bin: writes a diskview archive from a text description
// (format in archivebuilder.h).
#include "tools/archivewriter/archivebuilder.h"
#include "tools/common/descriptiontool.h"

int main(int argc, char** argv) {
    return tools::RunDescriptionTool(
        argc, argv, "archive-writer DESCRIPTION OUT.bin",
        [](const QString& text, QString* error) -> std::optional<QByteArray> {
            const auto archive = diskview::sample::Parse(text, error);
            if (!archive)
                return std::nullopt;
            return diskview::sample::Build(*archive);
        });
}
