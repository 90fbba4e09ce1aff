// diskview: shows the measurement archive of the newest ЗОРБЕЛ instrument.
#include "diskview/forms/commandline.h"
#include "diskview/forms/diskviewreport.h"
#include "diskview/forms/programstate.h"
#include "diskview/forms/tform1.h"
#include "diskview/forms/tform3.h"
#include "diskview/forms/tform4.h"
#include "diskview/forms/tform5.h"
#include "diskview/forms/tform6.h"
#include "diskview/forms/tform7.h"
#include "platform/app/application.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <memory>

int main(int argc, char** argv) {
    using platform::app::Mode;
    const diskview::CommandLine line =
        diskview::ParseCommandLine(platform::app::Arguments(argc, argv));
    if (line.answered())
        return line.answer();
    platform::app::Application app(argc, argv, diskview::Program(),
                                   line.headless() ? Mode::Headless : Mode::Windowed);
    if (!line.saveAs.isEmpty())
        return diskview::RunSaveAs(line.archive, line.saveAs);
    if (!line.exportTo.isEmpty())
        return diskview::RunExport(line.archive, line.exportTo);

    // The windows, in the order the program has always created them; the small ones live as
    // long as the main window, the splash only until it has closed.
    diskview::TForm1 Form1;
    diskview::TForm3 Form3(Form1);
    diskview::TForm4 Form4(&Form1);
    diskview::TForm5 Form5(&Form1);
    auto Form6 = std::make_unique<diskview::TForm6>(&Form1);
    diskview::TForm7 Form7(&Form1);
    // Maximised; the geometry also holds where no window manager maximises.
    Form1.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    // The splash is modal until its timer fires and shows the main window.
    Form6->exec();
    Form6.reset();
    if (!Form1.isVisible())
        Form1.showMaximized();
    if (!line.archive.isEmpty())
        QTimer::singleShot(0, &Form1, [&] { Form1.FileOpen1Accept(line.archive); });
    // The connection guide greets a user who has not asked to skip it.
    if (diskview::StartFlag == QLatin1String("1"))
        Form4.show();
    return app.exec();
}
