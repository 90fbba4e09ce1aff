#include "platform/app/application.h"

#include "platform/text/numbertext.h"
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

namespace platform::app {

namespace {
// The organisation of every program's settings key (platform::ProgramSettings).
const QString kOrganisation = QStringLiteral("Velmar");
} // namespace

QStringList Arguments(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

QString ForeignArgumentFault(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        if (QFile::encodeName(QFile::decodeName(raw)) == raw)
            continue;
        QString shown;
        for (const char byte : raw) {
            const auto code = static_cast<unsigned char>(byte);
            shown += code >= 0x20 && code < 0x7F
                         ? QString(QLatin1Char(byte))
                         : QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        }
        return QStringLiteral("имя %1 не в кодировке системы (UTF-8): такой файл программа не "
                              "открывает и не создает; переименуйте его")
            .arg(shown);
    }
    return {};
}

bool InstallQtTranslations(QTranslator& translator) {
    // The programs speak Russian whatever the system's language is.
    if (!translator.load(QStringLiteral("qtbase_ru"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

Application::Application(int& argc, char** argv, const ProgramInfo& program, Mode mode) {
    if (mode == Mode::Headless) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Without a session (cron, ssh, a container) there is no runtime folder; Qt would warn
        // and fall back to one of its own. A private folder for this run keeps stderr clean.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            runtimeDir_ = std::make_unique<QTemporaryDir>();
            if (runtimeDir_->isValid())
                qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir_->path()));
        }
    }
    app_ = std::make_unique<QApplication>(argc, argv);
    text::keepFileNumbersLocaleIndependent();
    QCoreApplication::setApplicationName(program.name);
    QCoreApplication::setApplicationVersion(program.version);
    QCoreApplication::setOrganizationName(kOrganisation);
    ui::setApplicationTitle(program.title);
    if (mode == Mode::Windowed) {
        // The desktop entry and icon that the package installs (packaging/): the taskbar finds
        // the window's entry, and the windows show the program's icon where it is installed.
        QGuiApplication::setDesktopFileName(QStringLiteral("ru.velmar.zorbel.") + program.name);
        QApplication::setWindowIcon(QIcon::fromTheme(QGuiApplication::desktopFileName()));
    }
    // Numbers follow the user's locale (QLocale::system(), Qt's default); Qt's own texts are
    // Russian like the rest of the program.
    InstallQtTranslations(qtTexts_);
}

Application::~Application() {
    QCoreApplication::removeTranslator(&qtTexts_);
    app_.reset();
}

void ShowMaximised(QWidget& window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
}

void CentreOnScreen(QWidget& window) {
    if (const QScreen* screen =
            window.screen() ? window.screen() : QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

} // namespace platform::app
