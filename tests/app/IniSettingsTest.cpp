// set.ini: our own INI reader/writer and the window settings stored in it.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/services/IniFile.h"
#include "app/services/Settings.h"
#include "tests/app/AppTestSupport.h"

namespace corvane {
namespace {

using test::Q;
using test::S;

// Loading and writing back gives the text byte for byte: the comment, the blank line, the spaces
// around '=', quotes and backslashes all stay.
TEST(CorvaneIniFile, RoundTripKeepsOrderRawValuesUnknownKeysAndComments) {
    const QString text = QStringLiteral(
        "; written by hand\n"
        "[Main]\n"
        "Folder=C:\\Music\\Rock \"live\"\n"
        "Other = kept as is\n"
        "WindowState=2\n"
        "\n"
        "[Foreign]\n"
        "zeta=1\n"
        "alpha=2\n");
    TIniFile ini;
    ini.LoadFromText(text);
    EXPECT_EQ(S(ini.ToText()), S(text));  // nothing reordered, quoted or dropped

    // Section and key names match without regard to case; the value comes back raw, quotes
    // included.
    EXPECT_EQ(S(ini.ReadString("main", "FOLDER")), "C:\\Music\\Rock \"live\"");  // names ignore case
    EXPECT_EQ(ini.ReadInteger("Main", "WindowState", 0), 2);
    EXPECT_EQ(ini.ReadInteger("Main", "Other", 7), 7);  // not a number: the fallback
    EXPECT_FALSE(ini.ValueExists("Main", "Left"));

    EXPECT_TRUE(ini.WriteInteger("Main", "WindowState", 0));    // in place
    EXPECT_TRUE(ini.WriteInteger("Main", "Left", 10));          // after the section's last key
    EXPECT_TRUE(ini.WriteInteger("Cols", "W0", 100));           // new section at the end
    // Refused, and the text below shows Folder left as it was.
    EXPECT_FALSE(ini.WriteString("Main", "Folder", "a\nb"));   // would break the file
    // The new key goes after Main's last key and before the blank line that ends the section; the
    // new section follows a blank line of its own.
    EXPECT_EQ(S(ini.ToText()),
              "; written by hand\n"
              "[Main]\n"
              "Folder=C:\\Music\\Rock \"live\"\n"
              "Other = kept as is\n"
              "WindowState=0\n"
              "Left=10\n"
              "\n"
              "[Foreign]\n"
              "zeta=1\n"
              "alpha=2\n"
              "\n"
              "[Cols]\n"
              "W0=100\n");

    QTemporaryDir dir;
    const QString file = dir.filePath("set.ini");
    ASSERT_TRUE(ini.SaveToFile(file));
    TIniFile again;
    ASSERT_TRUE(again.LoadFromFile(file));
    // A file round trip gives the same text as before saving.
    EXPECT_EQ(S(again.ToText()), S(ini.ToText()));
}

TEST(CorvaneSettings, SaveWritesTheKeysInOrderAndLoadRestoresThem) {
    QTemporaryDir dir;
    const QString file = dir.filePath("set.ini");
    TSettings settings;
    settings.WindowState = wsNormal;
    settings.Left = 10;
    settings.Top = 20;
    settings.Width = 800;
    settings.Height = 600;
    settings.Folder = QStringLiteral("/music/Rock & Roll");
    // Widths 50 to 58 make every column's key tell apart in the expected text.
    for (int column = 0; column < kFileColumnCount; ++column) settings.ColumnWidths[column] = 50 + column;
    settings.LeftPaneWidth = 275;
    settings.RightPaneWidth = 280;
    ASSERT_TRUE(SaveSettings(file, settings));
    // Main holds state, position, folder and pane widths in this order, Cols holds W0 to W8;
    // WindowState 0 is the normal state.
    EXPECT_EQ(test::ReadAll(file).toStdString(),
              "[Main]\nWindowState=0\nLeft=10\nTop=20\nWidth=800\nHeight=600\nFolder=/music/Rock & Roll\n"
              "pnlLeftWidth=275\npnlRightWidth=280\n\n"
              "[Cols]\nW0=50\nW1=51\nW2=52\nW3=53\nW4=54\nW5=55\nW6=56\nW7=57\nW8=58\n");

    const TSettings loaded = LoadSettings(file);
    EXPECT_EQ(loaded.Left, 10);
    EXPECT_EQ(loaded.Height, 600);
    EXPECT_EQ(S(loaded.Folder), "/music/Rock & Roll");
    EXPECT_TRUE(loaded.HasColumnWidths);
    EXPECT_EQ(loaded.ColumnWidths[8], 58);
    EXPECT_EQ(loaded.RightPaneWidth, 280);
    // A normal state with a stored position and column widths restores that position and does not
    // open maximised.
    EXPECT_FALSE(loaded.OpensMaximized());
    EXPECT_TRUE(loaded.RestoresPosition());

    // Closing maximised writes no position: the previous one stays for the next normal start.
    TSettings maximised = loaded;
    maximised.WindowState = wsMaximized;
    maximised.Left = 999;
    // The maximised save keeps the old Left: 999 is not written, so reopening reads 10.
    ASSERT_TRUE(SaveSettings(file, maximised));
    const TSettings reopened = LoadSettings(file);
    EXPECT_EQ(reopened.WindowState, wsMaximized);
    EXPECT_EQ(reopened.Left, 10);
    EXPECT_TRUE(reopened.OpensMaximized());
    EXPECT_FALSE(reopened.RestoresPosition());
}

TEST(CorvaneSettings, MissingKeysAndStoredMinimisedState) {
    QTemporaryDir dir;
    const QString file = dir.filePath("set.ini");
    // The file is in a new empty folder and does not exist: every value is its default.
    const TSettings firstRun = LoadSettings(file);  // no file at all
    EXPECT_EQ(firstRun.WindowState, wsNormal);
    EXPECT_FALSE(firstRun.Left.has_value());
    EXPECT_TRUE(firstRun.Folder.isEmpty());
    EXPECT_FALSE(firstRun.HasColumnWidths);
    // With no column widths stored it opens maximised even though the state is normal.
    EXPECT_TRUE(firstRun.OpensMaximized());  // first run: maximised, widths by percentage

    test::WriteText(file, "[Main]\nWindowState=1\nLeft=5\nTop=6\n");
    const TSettings minimised = LoadSettings(file);
    EXPECT_TRUE(minimised.RestoresPosition());  // a stored 1 is ignored: normal, stored position
    EXPECT_EQ(minimised.Top, 6);
    EXPECT_FALSE(minimised.Width.has_value());
    // Without column widths it opens maximised whatever the stored position.
    EXPECT_TRUE(minimised.OpensMaximized());  // but no column widths yet

    // For 1000 pixels the nine defaults add up to exactly 1000: 180+200+150+100+80+100+70+70+50.
    const auto widths = DefaultColumnWidths(1000);
    EXPECT_EQ((std::vector<int>(widths.begin(), widths.end())), (std::vector<int>{180, 200, 150, 100, 80, 100, 70, 70, 50}));
}

TEST(CorvaneSettings, FolderIsCorvaneInTheXdgConfigFolder) {
    QTemporaryDir dir;
    // The variable is saved and put back at the end so later tests see the environment as before;
    // isNull tells an unset variable from an empty one.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    EXPECT_EQ(S(SettingsFolder()), S(dir.path() + "/Corvane"));
    EXPECT_EQ(S(SettingsFileName()), S(dir.path() + "/Corvane/set.ini"));
    EXPECT_TRUE(EnsureSettingsFolder());
    EXPECT_TRUE(QDir(dir.path() + "/Corvane").exists());
    if (saved.isNull()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", saved);
}

}  // namespace
}  // namespace corvane
