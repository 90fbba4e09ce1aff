/*
 * Builds the fixed-size about dialog as a tool window in Tahoma. The name is shown at kNamePixels
 * and the version and purpose lines at kFontPixels, each at a fixed vertical offset. An optional
 * button sits in the bottom-right corner and accepts the dialog. All children are parented to the
 * dialog, so the pointers in Label1–Label3 and Button1 need no deleting.
 */
#include "platform/app/aboutbox.h"

#include <QLabel>
#include <QPushButton>

namespace platform::app {

namespace {
constexpr int kFontPixels = 11;
constexpr int kMargin = 24;
constexpr QSize kButtonSize(75, 25);
} // namespace

AboutBox::AboutBox(const AboutTexts& texts, QSize size, QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("О программе"));
    setFixedSize(size);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(kFontPixels);
    setFont(font);

    // Width of the name and version lines, which keep kMargin on both sides; a 400 px wide box
    // gives 352.
    const int width = size.width() - 2 * kMargin;
    Label1 = new QLabel(texts.name, this);
    QFont large = font;
    large.setPixelSize(kNamePixels);
    Label1->setFont(large);
    Label1->setGeometry(kMargin, 14, width, 36);
    Label2 = new QLabel(texts.versionLine, this);
    Label2->setGeometry(kMargin, 62, width, 18);
    // The purpose may reach closer to the right edge.
    Label3 = new QLabel(texts.purpose, this);
    Label3->setGeometry(kMargin, 96, size.width() - kMargin - 10, 18);
    if (!texts.button.isEmpty()) {
        Button1 = new QPushButton(texts.button, this);
        // Ten pixels from the right and bottom edges; in a 400×200 box the button's corner lands
        // at (315, 165).
        Button1->setGeometry(QRect(QPoint(size.width() - kButtonSize.width() - 10,
                                          size.height() - kButtonSize.height() - 10),
                                   kButtonSize));
        connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    }
}

AboutBox::~AboutBox() = default;

} // namespace platform::app
