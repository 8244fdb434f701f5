/*
 * Reads a form's saved filters from the database, shows them as menu items and acts on the one
 * that is clicked. An item carries only the filter's title as its caption. The click handler
 * strips the caption, looks the row up again by form name and title, and then applies its
 * condition or opens the edit form on its key through a script line. A row deleted since the menu
 * was built is therefore not found at the click, and nothing happens.
 */
#include "shell/menu_filters.h"

#include "application/appl.h"
#include "core/command_text.h"
#include "core/context/zthread.h"
#include "core/form_dock.h"
#include "core/users/user_rights.h"
#include "forms/dform.h"
#include "forms/form_task.h"
#include "platform/db/field.h"
#include "platform/ui/menus.h"
#include "storage/query/zquery.h"

namespace zentra {

namespace {

const QString kEditForm = QStringLiteral("OV_FORM_BR_SQL_E.FM");
const QString kEditSource = QStringLiteral("WORK.OV_FORM_BR_SQL");

// The saved filters' rows of a form, or of one of its filters; the form's name and the
// title are bound, never part of the statement's text.
void readFilters(TZThread& context, const QString& formName, const QString* title,
                 const std::function<void(TZQuery&)>& onRow)
{
    TZQuery query(&context);
    query.SQL = {QStringLiteral("SELECT OV_FORM_BR_SQL, FTITLE, FCODE FROM OV_FORM_BR_SQL"),
                 title ? QStringLiteral("WHERE (FRMNAME = :FRMNAME) AND (FTITLE = :FTITLE)")
                       : QStringLiteral("WHERE (FRMNAME = :FRMNAME)")};
    // The values stand in the order in which the statement names its parameters, form name first
    // and title second, so a further condition needs its value at the matching place.
    query.ParamValues = title ? QStringList{formName, *title} : QStringList{formName};
    query.Prepare = false;
    query.Activate(true);
    // A query that did not open gives no rows, so the callers see the same empty result as for a
    // form without saved filters.
    if (!query.IsOpen())
        return;
    for (query.first(); !query.eof(); query.next())
        onRow(query);
}

QString text(TZQuery& query, const char* field)
{
    // A column that is not in the result reads as an empty string.
    db::Field* f = query.findField(QString::fromLatin1(field));
    return f ? f->asString() : QString();
}

void runLine(TDAppl& appl, const QString& line)
{
    if (appl.MainContext && appl.HasService(appl.Services.RunScript, "AddFilterMenu", "the script engine"))
        appl.Services.RunScript(line, *appl.MainContext, nullptr);
}

// "call OpenFormTop(mode;form;source,1,selector)", the filter's form in that mode.
QString openFilterForm(const QString& mode, const QString& selector)
{
    // Five arguments take four separators, one between each pair, so a further argument needs its
    // own. The selector is "?=OV_FORM_BR_SQL" for a new row and "<key>=OV_FORM_BR_SQL" for an
    // existing one.
    return CallCommandText(QStringLiteral("OpenFormTop"), {mode, kEditForm, kEditSource, QStringLiteral("1"), selector},
                           {QStringLiteral(";"), QStringLiteral(";"), QStringLiteral(","), QStringLiteral(",")});
}

TMenuItem* plainItem(TComponent* owner, const QString& caption, TNotifyEvent click = {})
{
    auto* item = new TMenuItem(owner);
    // The item's address gives a name that no other living item made here can have, even when two
    // filters share a title.
    item->SetName(QStringLiteral("m") + QString::number(quintptr(item)));
    item->SetCaption(caption);
    item->OnClick = std::move(click);
    return item;
}

QString titleOf(const TMenuItem* item)
{
    return QString(item->Caption()).remove(u'&');
}

}  // namespace

QStringList SavedFilterTitles(TZThread& context, const QString& formName)
{
    QStringList titles;
    readFilters(context, formName, nullptr, [&](TZQuery& q) { titles << text(q, "FTITLE"); });
    return titles;
}

SavedFilter FindSavedFilter(TZThread& context, const QString& formName, const QString& title)
{
    SavedFilter found;
    readFilters(context, formName, &title, [&](TZQuery& q) {
        // Several rows may carry the same title: the first one with a key wins and the later ones
        // are passed over.
        if (found.Key.isEmpty())
            found = {text(q, "OV_FORM_BR_SQL"), text(q, "FCODE")};
    });
    return found;
}

void SelectSavedFilter(TDAppl& appl, TDForm& form, const QString& caption)
{
    if (form.Mode() != TTask::ptBrowse || !appl.MainContext)
        return;
    const QString title = QString(caption).remove(u'&');
    const SavedFilter filter = FindSavedFilter(*appl.MainContext, form.ResourceName(), title);
    if (filter.Key.isEmpty())
        return;
    if (appl.HasService(appl.Services.BrowseFilter, "SelectFilterClick", "the browse filter"))
        appl.Services.BrowseFilter(&form, filter.Condition, 0);
    // Built from the form's own title, not from its present caption, so a second choice turns
    // "Orders : Late" into "Orders : Paid" and not into "Orders : Late : Paid".
    form.SetCaption(form.Desc.FormTitle + QStringLiteral(" : ") + title);
}

void AddFilterMenu(TDAppl& appl, TDForm& form)
{
    if (appl.HelpMode || !appl.MainContext)
        return;
    TZThread& context = *appl.MainContext;
    TMainMenu* menu = form.Menu();
    if (!menu) {
        menu = new TMainMenu(&form);
        form.SetMenu(menu);
    }
    // An existing menu is emptied and filled again, so a second call does not double the entries.
    menu->Items()->Clear();
    const QStringList titles = SavedFilterTitles(context, form.ResourceName());
    // The click handlers run long after this function has returned, so they hold this reference
    // and test it before they touch the form.
    TRef<TDForm> target(&form);
    const auto onForm = [&appl, target](auto action) {
        return [&appl, target, action](TObject* sender) {
            auto* item = dynamic_cast<TMenuItem*>(sender);
            if (target && item)
                action(appl, *target, titleOf(item));
        };
    };

    TMenuItem* filters = plainItem(&form, TranslateText(&context, QStringLiteral("Filters")));
    menu->Items()->Add(filters);
    for (const QString& title : titles)
        filters->Add(plainItem(&form, title,
                               onForm([](TDAppl& a, TDForm& f, const QString& t) { SelectSavedFilter(a, f, t); })));
    if (context.State<UserRights>().Developer) {
        menu->Items()->Add(plainItem(&form, TranslateText(&context, QStringLiteral("Add Filter")), [&appl](TObject*) {
            runLine(appl, openFilterForm(QStringLiteral("ptAppend"), QStringLiteral("?=OV_FORM_BR_SQL")));
        }));
        // Both submenus list the same titles and differ only in the mode word that is handed to
        // the edit form.
        for (const auto& [caption, mode] :
             {std::pair{"Edit Filters", "ptEdit"}, std::pair{"Delete Filters", "ptDelete"}}) {
            TMenuItem* parent = plainItem(&form, TranslateText(&context, QString::fromLatin1(caption)));
            menu->Items()->Add(parent);
            const QString modeWord = QString::fromLatin1(mode);
            for (const QString& title : titles)
                parent->Add(plainItem(&form, title, onForm([modeWord](TDAppl& a, TDForm& f, const QString& t) {
                    // The context was tested when the menu was built, but it may be gone by the
                    // time of the click.
                    if (!a.MainContext)
                        return;
                    const QString key = FindSavedFilter(*a.MainContext, f.ResourceName(), t).Key;
                    if (!key.isEmpty())
                        runLine(a, openFilterForm(modeWord, key + QStringLiteral("=OV_FORM_BR_SQL")));
                })));
        }
    }
    // A docked form shows no menu bar of its own: the menu becomes its row of buttons.
    if (appl.MainForm && appl.MainForm->Dock())
        appl.MainForm->Dock()->BuildMenuPanel(&form, menu);
}

}  // namespace zentra
