// The command line of the download: what starts headless, what is a usage fault.

#include "comload/forms/commandline.h"

#include <gtest/gtest.h>

TEST(ReceiveCommandLine, FormsAndFaults) {
    struct Case {
        QStringList args;
        bool fault;
        bool headless;
        QString table, receiveTo, port;
    };
    const Case cases[] = {
        {{}, false, false, "", "", ""},
        {{"t.db"}, false, false, "t.db", "", ""},
        {{"--receive", "i.bin"}, false, true, "", "i.bin", ""},
        {{"--receive", "i.bin", "--port", "/dev/pts/3"}, false, true, "", "i.bin", "/dev/pts/3"},
        {{"--port", "/dev/ttyS0", "--receive", "i.bin"}, false, true, "", "i.bin", "/dev/ttyS0"},
        {{"--port", "/dev/ttyS0"}, true, false, "", "", ""},
        {{"t.db", "--receive", "i.bin"}, true, false, "", "", ""},
        {{"--receive"}, true, false, "", "", ""},
        {{"--unknown"}, true, false, "", "", ""},
        {{"-x"}, true, false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const comload::CommandLine line = comload::ParseCommandLine(c.args);
        EXPECT_EQ(!line.error.isEmpty(), c.fault) << line.error.toStdString();
        if (c.fault)
            continue;
        EXPECT_EQ(line.headless(), c.headless);
        EXPECT_EQ(line.table, c.table);
        EXPECT_EQ(line.receiveTo, c.receiveTo);
        EXPECT_EQ(line.port, c.port);
    }
    // Help and version are answered before anything starts, also beside other arguments.
    EXPECT_TRUE(comload::ParseCommandLine({"--help"}).help);
    EXPECT_TRUE(comload::ParseCommandLine({"t.db", "--version"}).version);
    EXPECT_TRUE(comload::ParseCommandLine({"--version"}).answered());
}
