// The Help menu's documents: found beside the program in the build tree, and
// told in a message box when no program can show them.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QTest>

#include "app/common/menu_ids.h"
#include "platform/shell_services.h"
#include "shell/help_documents.h"
#include "app/shell/gui_state.h"
#include "app/shell/main_window.h"
#include "tests/app/gui_test_support.h"

class HelpMenuTest : public QObject {
    Q_OBJECT

private slots:
    void init() { resetGuiState(); }
    void cleanup()
    {
        documentOpener = "xdg-open";
        destroyMainWindow();
    }

    // The build puts the documents beside the programs, this test among them.
    void documentsAreFoundInTheBuildTree()
    {
        for (const char* name : {"velmora.pdf", "equipment.pdf", "quickstart.pdf"})
            QCOMPARE(QString::fromStdString(findHelpDocument(programFolder(), name)),
                     QString::fromStdString(programFolder() + name));
        QVERIFY(findHelpDocument(programFolder(), "absent.pdf").empty());
    }

    void theWebPageNoBrowserCanShowIsTold()
    {
        createMainWindow();
        documentOpener = "velmora-no-such-opener";
        SeenMessageBox seen;
        answerNextMessageBox(QMessageBox::Ok, &seen);
        mainWindow->command(MenuId::makerWebsite, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!seen.text.isEmpty(), 5000);
        QVERIFY2(seen.text.contains("web browser") && seen.text.contains("https://"), qPrintable(seen.text));
    }

    void aDocumentNoProgramCanShowIsTold()
    {
        createMainWindow();
        struct Case {
            const char* opener;
            bool told;
        };
        for (const Case& c : {Case{"false", true}, Case{"velmora-no-such-opener", true}, Case{"true", false}}) {
            documentOpener = c.opener;
            QStringList seen;
            QTimer closer; // notes and closes every message box
            connect(&closer, &QTimer::timeout, [&seen] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    seen << box->windowTitle() + ": " + box->text();
                    box->button(QMessageBox::Ok)->click();
                }
            });
            closer.start(10);
            mainWindow->command(MenuId::contents, 0);
            if (c.told) {
                QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, 5000);
                QVERIFY2(seen[0].startsWith("Help: ") && seen[0].contains("velmora.pdf"), qPrintable(seen[0]));
            } else {
                // The opener is done once its process is gone; only then could a box come.
                QTRY_VERIFY_WITH_TIMEOUT(
                    QApplication::instance()->findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly).isEmpty(),
                    5000);
                QVERIFY2(seen.isEmpty(), qPrintable(seen.join("\n")));
            }
        }
    }
};

REGISTER_GUI_TEST(HelpMenuTest);
#include "test_help_menu.moc"
