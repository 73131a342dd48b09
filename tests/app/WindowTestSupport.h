// The main window for tests: scripted answers to its questions, and a fixture
// that opens it on a temporary folder and works its widgets.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "app/ui/ErrorReportDialog.h"
#include "app/ui/FileListView.h"
#include "app/ui/MainWindow.h"
#include "tests/app/AppTestSupport.h"

namespace corvane::test {

namespace vt = velmora::test;

// Answers the window's questions and records what it told the user.
class TScriptedServices : public IWindowServices {
public:
    QStringList Messages;  // "information: ...", "error: ...", "confirm: ..."
    bool Answer = true;
    QString CoverFile;
    QString Folder;
    QStringList Opened;
    bool OpenSucceeds = true;
    TSaveChoice SaveAnswer = TSaveChoice::Cancel;

    // Each notice is appended with a prefix naming its kind, so a test can compare the whole
    // sequence in call order. ChooseCoverFile and OpenWithDesktop add nothing to Messages.
    void Information(QWidget*, const QString& text) override { Messages.append("information: " + text); }
    void Warning(QWidget*, const QString& text) override { Messages.append("warning: " + text); }
    void Error(QWidget*, const QString& text) override { Messages.append("error: " + text); }
    bool Confirm(QWidget*, const QString& text) override {
        Messages.append("confirm: " + text);
        return Answer;
    }
    TSaveChoice AskSaveChanges(QWidget*, const QString& text) override {
        Messages.append("ask: " + text);
        return SaveAnswer;
    }
    // Returns CoverFile as set, without recording anything in Messages.
    QString ChooseCoverFile(QWidget*) override { return CoverFile; }
    QString ChooseFolder(QWidget*, const QString& title, const QString&) override {
        Messages.append("folder: " + title);
        return Folder;
    }
    // Answers text questions in turn; none left: cancelled.
    QStringList TextAnswers;
    // Records title, prompt and initial joined by " | ", then takes answers first-in first-out.
    // With TextAnswers {"a", "b"}, the first call gives "a", the second "b", and the third returns
    // false and leaves answer as it was.
    bool AskText(QWidget*, const QString& title, const QString& prompt, const QString& initial,
                 QString& answer) override {
        Messages.append("ask text: " + title + " | " + prompt + " | " + initial);
        if (TextAnswers.isEmpty()) return false;
        answer = TextAnswers.takeFirst();
        return true;
    }
    // Every request is recorded in Opened, whatever OpenSucceeds returns.
    bool OpenWithDesktop(const QString& fileOrUrl) override {
        Opened.append(fileOrUrl);
        return OpenSucceeds;
    }
};

struct TWindowFixture {
    vt::TTempDir Dir;
    // Dir is declared before this member, so it is built first and File can already name a path
    // inside it.
    QString SettingsFile = Q(Dir.File("config/set.ini"));
    TScriptedServices* Services = nullptr;
    std::unique_ptr<TFrmMain> Window;
    // Open moves this into the window's options, which leaves it empty. Set it again before each
    // Open that needs an injected service.
    std::unique_ptr<ITagService> TagService;  // the next window's, when set

    // The destructor body runs before the members are destroyed. The window therefore writes
    // set.ini while Dir still exists.
    ~TWindowFixture() { Close(); }

    QString Copy(const char* fixture, const std::string& as) {
        // Makes the parent folder first: section(u'/', 0, -2) drops the last path part, so
        // ".../a/b.mp3" becomes ".../a".
        QDir().mkpath(Q(Dir.File(as)).section(u'/', 0, -2));
        return Q(Dir.CopyFixture(fixture, as));
    }
    QString Folder(const std::string& name) {
        QDir().mkpath(Q(Dir.File(name)));
        return Q(Dir.File(name));
    }

    // Opens the window (on startFolder, or on the folder of set.ini) and waits for its scan.
    void Open(const QString& startFolder = QString()) {
        TMainWindowOptions options;
        options.SettingsFile = SettingsFile;
        options.StartFolder = startFolder;
        // The raw pointer is taken before the move, because the unique_ptr is empty once it has
        // been moved into options.
        auto services = std::make_unique<TScriptedServices>();
        Services = services.get();
        options.Services = std::move(services);
        options.TagService = std::move(TagService);
        Window = std::make_unique<TFrmMain>(std::move(options));
        Window->show();
        // ASSERT inside a void helper returns only from Open, not from the test. The calling test
        // goes on after a failure.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        WaitForScan();
    }
    void WaitForScan() {
        // Waits until the controller reports no scan and the status text no longer starts with
        // "Loaded: ".
        ASSERT_TRUE(test::ProcessEventsUntil([&] {
            return !Window->Controller().IsScanning() && !Window->StatusText().startsWith(QStringLiteral("Loaded: "));
        }));
    }
    void Close() {
        Window.reset();  // writes set.ini
        // Cleared so that no test keeps using the services object handed to the window that was
        // just destroyed.
        Services = nullptr;
    }

    template <typename T>
    T* Child(const char* name) {
        // Searches by objectName through all descendants. EXPECT_NE does not stop the test, so
        // callers can still get null back.
        T* child = Window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    TFileListView* List() { return Child<TFileListView>("lvFiles"); }
    QComboBox* Combo(const char* name) { return Child<QComboBox>(name); }
    // Clicks a tool button and lets a save it starts finish.
    void Click(const char* button) {
        QTest::mouseClick(Child<QToolButton>(button), Qt::LeftButton);
        Settle();
    }
    // Waits until any save started by the last action has finished.
    void Settle() { ASSERT_TRUE(test::ProcessEventsUntil([&] { return !Window->Controller().IsSaving(); })); }

    QStringList ListedPaths() { return Window->Controller().Model()->Paths(); }
    // Whole rows are selected. A path that is not listed stops the loop at the assertion, and
    // paths before it stay selected.
    void Select(const QStringList& paths) {
        TFileListView* list = List();
        list->selectionModel()->clearSelection();
        for (const QString& path : paths) {
            const int row = Window->Controller().Model()->FindRow(path);
            ASSERT_GE(row, 0) << S(path);
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // What the user does: replaces the editor's text by typing.
    void Type(const char* editor, const QString& text) {
        QLineEdit* line = Combo(editor)->lineEdit();
        // selectAll and Delete clear the old text. keyClicks then types one key at a time, so the
        // editor sees each change as user input.
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, text);
    }
    // Returns the first error report dialog under the window, or null if none exists; unlike
    // Child, no expectation is checked.
    TFrmErrorReport* ErrorDialog() { return Window->findChild<TFrmErrorReport*>(); }
};

// Reads the tag back with a separate TTagService, not through the window. If loading fails, the
// expectation fails and the tag is still returned.
inline TAudioTag OnDisk(const QString& file) {
    TTagService service;
    TAudioTag tag;
    QString error;
    EXPECT_TRUE(service.LoadTag(file, tag, &error)) << S(error);
    return tag;
}

}  // namespace corvane::test
