// flash-image DESCRIPTION.txt IMAGE.bin: writes a ЗОРБЕЛ flash image (the raw layout of the
// download dialog's binary save) from its description (see flashimagebuilder.h).
#include "tools/common/descriptiontool.h"
#include "tools/flashimage/flashimagebuilder.h"

int main(int argc, char** argv) {
    return tools::RunDescriptionTool(
        argc, argv, "flash-image DESCRIPTION.txt IMAGE.bin",
        [](const QString& text, QString* error) -> std::optional<QByteArray> {
            const auto description = flashimage::Parse(text, error);
            if (!description)
                return std::nullopt;
            return flashimage::Build(*description);
        });
}
