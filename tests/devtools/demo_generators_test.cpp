// The generators in the running demo, by mouse and keys: Developer › "SQL Executor" runs a
// SELECT on the products and makes a browse form of it ("Create Browser from Dataset"),
// which opens, and a report of it, each in a named tab; Developer › "Browsing Form Wizard"
// writes a browse form of the customers; opening a record form the project does not have
// offers to generate it from its table, and a product typed into the generated form is
// stored; "SetFieldDescription" on the field the user is in writes the dictionary's rows.
// Screenshots of each window.

#include "application/appl.h"
#include "controls/element_label.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/menus/menu_item.h"
#include "devtools/data_frame_wizard.h"
#include "devtools/form_wizards.h"
#include "devtools/sql_executor.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/peer.h"
#include "shell/main_form.h"
#include "shell/main_pagers.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_session.h"
#include "tests/support/form_keys.h"
#include "tests/support/screen_text.h"
#include "tests/support/shown_window.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace zentra {
namespace {

// The person at the screen says yes to every question and keeps what was shown.
class YesSayer : public test::MessageKeeper {
public:
    QStringList asked;
    bool Confirm(const QString& text) override
    {
        asked << text;
        return true;
    }
};

// Runs `fill` on the modal dialog of type D the next click opens, once it is shown.
template <class D>
void whenModal(const std::function<void(D&)>& fill, bool& seen)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, fill, &seen] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<D*>(widget); dialog && dialog->isVisible() && dialog->isModal()) {
                poll->stop();
                poll->deleteLater();
                seen = true;
                fill(*dialog);
                return;
            }
    });
    poll->start(20);
    // A dialog that never comes must not leave the timer polling into the next step.
    QTimer::singleShot(10000, poll, [poll] { poll->deleteLater(); });
}

void clickMenu(QMenuBar* bar, const QString& menuText, const QString& itemText)
{
    QAction* menuAction = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == menuText)
            menuAction = a;
    ASSERT_NE(menuAction, nullptr) << menuText.toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menuAction).center());
    QMenu* menu = menuAction->menu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    for (QAction* a : menu->actions())
        if (a->text() == itemText)
            return QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    FAIL() << "no item " << itemText.toStdString();
}

// The captions of the main window's tabs, as the user reads them.
QStringList tabCaptions(TZMainForm* window)
{
    QStringList tabs;
    TPageControl* pager = window->Pagers()->Pager();
    for (int i = 0; i < pager->PageCount(); ++i)
        tabs << pager->Pages(i)->Caption();
    return tabs;
}

TEST(DemoGenerators, SqlExecutorWizardsAndAMissingFormByMouseAndKeys)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Generators-Walk-Pw")));
    const QString database = demo.root.filePath("demo/DEMO.sqlite");
    const auto value = [&](const QString& sql) { return test::DemoDatabaseValue(database, sql); };
    auto person = std::make_shared<YesSayer>();
    // A form the project lacks is offered only where someone sees the screen.
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    test::RunInstalledDemoClient(person, nullptr, [&](TDAppl& appl) {
        auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        TMenuItem* developer = window && window->Menu() ? window->Menu()->Items()->Find("Developer") : nullptr;
        if (!developer) {
            ADD_FAILURE() << "no Developer menu";
            return 0;
        }
        const QDir resources(ResolvePath(appl.MainContext->Application->ResourceFolder));
        const auto said = [&] { return person->shown.join(" | ").toStdString(); };

        // Developer › SQL Executor: a SELECT by keys and F9, then a browse form of it by
        // the window's own menu.
        TMenuItem* executorItem = developer->Find("SQL Executor");
        if (!executorItem) {
            ADD_FAILURE() << "no SQL Executor in the Developer menu";
            return 0;
        }
        executorItem->Click();
        QCoreApplication::processEvents();
        SqlExecutorWindow* executor = test::ShownWindow<SqlExecutorWindow>();
        if (!executor) {
            ADD_FAILURE() << "the SQL executor did not open: " << said();
            return 0;
        }
        executor->activateWindow();
        test::screen::Click(executor->editor()->viewport());
        test::screen::Type(executor, QStringLiteral("SELECT CODE, DESCR, PRICE FROM PRODUCT ORDER BY CODE"));
        test::screen::Key(executor, Qt::Key_F9);
        const int products = value("SELECT COUNT(*) FROM PRODUCT").toInt();
        EXPECT_GT(products, 0);
        EXPECT_EQ(executor->grid()->rowCount(), products) << said();
        EXPECT_TRUE(executor->resultPanel()->text().contains(QStringLiteral("%1 records returned").arg(products)))
            << executor->resultPanel()->text().toStdString();
        EXPECT_TRUE(executor->grab().save(test::outputFolder() + "/generators_sql_executor.png"));
        clickMenu(executor->menuBar(), QStringLiteral("Actions"), QStringLiteral("Create Browser from Dataset"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(resources.exists(QStringLiteral("_EXECUTEQUERY.FM"))) << said();
        TDForm* browse = appl.Services.FindFormByResName(QStringLiteral("_EXECUTEQUERY.FM"));
        EXPECT_NE(browse, nullptr) << said();
        EXPECT_TRUE(tabCaptions(window).contains(QStringLiteral("_EXECUTEQUERY.FM")))
            << tabCaptions(window).join(" | ").toStdString();
        if (QWidget* shown = test::showFormWindow(browse)) {
            EXPECT_TRUE(shown->grab().save(test::outputFolder() + "/generators_browse_of_query.png"));
        }
        if (browse)
            appl.Services.RunScript(QStringLiteral("call CloseForm(\"0\")"), *appl.MainContext, browse);
        // "Create Report from Dataset": the report opens in a tab named by the title its header
        // shows (the bare SELECT gives it neither a caption nor a table: its tab had no name).
        executor->show();
        clickMenu(executor->menuBar(), QStringLiteral("Actions"), QStringLiteral("Create Report from Dataset"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(resources.exists(QStringLiteral("_EXECUTEQUERY.RT"))) << said();
        EXPECT_TRUE(tabCaptions(window).contains(QStringLiteral("Report Title")))
            << tabCaptions(window).join(" | ").toStdString();
        if (TDForm* report = appl.Services.FindFormByResName(QStringLiteral("_EXECUTEQUERY.RT")))
            appl.Services.RunScript(QStringLiteral("call CloseForm(\"0\")"), *appl.MainContext, report);
        // Two columns whose names differ only in letter case both run and show.
        executor->show();
        executor->activateWindow();
        test::screen::Click(executor->editor()->viewport());
        test::screen::Key(executor, Qt::Key_A, Qt::ControlModifier);
        test::screen::Type(executor, QStringLiteral("SELECT DESCR AS descr, CODE AS DESCR FROM PRODUCT ORDER BY CODE"));
        test::screen::Key(executor, Qt::Key_F9);
        EXPECT_TRUE(executor->resultPanel()->text().contains(QStringLiteral("%1 records returned").arg(products)))
            << executor->resultPanel()->text().toStdString();
        QStringList headers, first;
        for (int c = 0; c < executor->grid()->columnCount(); ++c) {
            const QTableWidgetItem* header = executor->grid()->horizontalHeaderItem(c);
            const QTableWidgetItem* cell = executor->grid()->item(0, c);
            headers << (header ? header->text() : QString());
            first << (cell ? cell->text() : QString());
        }
        EXPECT_EQ(headers, (QStringList{"descr", "DESCR"}));
        EXPECT_EQ(first, (QStringList{value("SELECT DESCR FROM PRODUCT ORDER BY CODE LIMIT 1"),
                                      value("SELECT CODE FROM PRODUCT ORDER BY CODE LIMIT 1")}));
        executor->close();
        QCoreApplication::processEvents();

        // Developer › Browsing Form Wizard: its one page filled by keys; "next" on the last
        // page writes the form.
        bool wizardSeen = false;
        whenModal<BrowsingWizard>(
            [](BrowsingWizard& wizard) {
                wizard.nameEdit->clear();
                QTest::keyClicks(wizard.nameEdit, QStringLiteral("CUSTOMER_LIST.FM"));
                wizard.titleEdit->clear();
                QTest::keyClicks(wizard.titleEdit, QStringLiteral("Customer list"));
                wizard.sqlEdit->clear();
                QTest::keyClicks(wizard.sqlEdit, QStringLiteral("SELECT CODE, NAME, CITY FROM CUSTOMER"));
                EXPECT_TRUE(wizard.grab().save(test::outputFolder() + "/generators_browsing_wizard.png"));
                QTest::mouseClick(wizard.findChild<QPushButton*>(QStringLiteral("next")), Qt::LeftButton);
                if (wizard.isVisible()) {
                    ADD_FAILURE() << "the wizard stayed: " << wizard.message().toStdString();
                    wizard.reject();
                }
            },
            wizardSeen);
        TMenuItem* wizardItem = developer->Find("Browsing Form Wizard");
        if (!wizardItem) {
            ADD_FAILURE() << "no Browsing Form Wizard in the Developer menu";
            return 0;
        }
        wizardItem->Click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(wizardSeen);
        EXPECT_TRUE(resources.exists(QStringLiteral("CUSTOMER_LIST.FM"))) << said();
        if (TDForm* list = appl.Services.FindFormByResName(QStringLiteral("CUSTOMER_LIST.FM"))) {
            if (QWidget* shown = test::showFormWindow(list)) {
                EXPECT_TRUE(shown->grab().save(test::outputFolder() + "/generators_customer_list.png"));
            }
            appl.Services.RunScript(QStringLiteral("call CloseForm(\"0\")"), *appl.MainContext, list);
        } else {
            ADD_FAILURE() << "the generated browse did not open: " << said();
        }

        // A record form the project lacks: the open offers to generate it from its table;
        // the generated form takes a product typed by keys and stores it.
        EXPECT_FALSE(resources.exists(QStringLiteral("PRODUCT_NEW.FM")));
        appl.Services.RunScript(QStringLiteral("call OpenFormTop(\"ptAppend\",\"PRODUCT_NEW.FM\",\"WORK.PRODUCT\")"),
                                *appl.MainContext, nullptr);
        EXPECT_EQ(person->asked,
                  QStringList{"The form PRODUCT_NEW.FM does not exist. Generate it from the table PRODUCT?"});
        EXPECT_TRUE(resources.exists(QStringLiteral("PRODUCT_NEW.FM")));
        TDForm* record = appl.Services.FindFormByResName(QStringLiteral("PRODUCT_NEW.FM"));
        if (!record) {
            ADD_FAILURE() << "the generated record form did not open: " << said();
            return 0;
        }
        QWidget* shown = test::showFormWindow(record);
        const struct {
            const char* field;
            const char* typed;
        } typing[] = {{"CODE", "P-GEN-1"}, {"DESCR", "Generated widget"}, {"PRICE", "12.5"}};
        for (const auto& t : typing) {
            TEdit1* field = test::fieldOf(*record, QStringLiteral("PRODUCT"), QString::fromLatin1(t.field));
            QWidget* editor = test::editorOf(field);
            if (!editor) {
                ADD_FAILURE() << "no field " << t.field;
                continue;
            }
            QTest::mouseClick(editor, Qt::LeftButton);
            QTest::keyClicks(editor, QString::fromLatin1(t.typed));
        }
        if (shown) {
            EXPECT_TRUE(shown->grab().save(test::outputFolder() + "/generators_generated_record_form.png"));
        }

        // The field the user is in is described in the dictionary: the dialog filled by
        // keys writes the table's and the field's rows (the products are a table of the
        // local list).
        TEdit1* price = test::fieldOf(*record, QStringLiteral("PRODUCT"), QStringLiteral("PRICE"));
        if (QWidget* editor = test::editorOf(price))
            QTest::mouseClick(editor, Qt::LeftButton);
        bool describedSeen = false;
        whenModal<QDialog>(
            [](QDialog& dialog) {
                const struct {
                    const char *item, *typed;
                } entries[] = {{"Table Public", "1"},
                               {"Table Description", "Goods"},
                               {"Field Public", "1"},
                               {"Field Description", "Unit price"}};
                for (const auto& e : entries) {
                    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(e.item));
                    if (!edit) {
                        ADD_FAILURE() << "no item " << e.item;
                        continue;
                    }
                    test::screen::ClickAndSelectAll(edit);
                    test::screen::Type(edit, QString::fromLatin1(e.typed));
                }
                EXPECT_TRUE(dialog.grab().save(test::outputFolder() + "/generators_field_description.png"));
                auto* buttons = dialog.findChild<QDialogButtonBox*>();
                QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            },
            describedSeen);
        appl.Services.RunScript(QStringLiteral("call SetFieldDescription()"), *appl.MainContext, record);
        EXPECT_TRUE(describedSeen) << said();
        EXPECT_EQ(value("SELECT DESCR || '/' || PUB FROM OV_LOC21 WHERE FILENAME = 'PRODUCT'"), "Goods/1");
        EXPECT_EQ(value("SELECT DESCR || '/' || PUB FROM OV_LOC22 WHERE [TABLE] = 'PRODUCT' AND FLDNAME = 'PRICE'"),
                  "Unit price/1");
        EXPECT_EQ(value("SELECT DESCR FROM OV_LOC22 WHERE [TABLE] = 'PRODUCT' AND FLDNAME = 'PRODUCT'"), "Goods ID");

        appl.Services.RunScript(QStringLiteral("call CloseForm(True)"), *appl.MainContext, record);
        EXPECT_EQ(value("SELECT DESCR || '/' || PRICE FROM PRODUCT WHERE CODE = 'P-GEN-1'"), "Generated widget/12.5")
            << said();
        return 0;
    });
}

}  // namespace
}  // namespace zentra
