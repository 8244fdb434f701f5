// The handlers of the application object's published "open" events: each opens its
// run-time form once (a second call brings it to the front).

#include "application/appl.h"

#include "core/context/zthread.h"

namespace zentra {

// Looks the form up by its resource name; a form already open is only raised, and the command does
// not run. Otherwise the command runs in the main session, with the main window's form as caller
// if there is one. Without the form lookup, a main context or the script engine nothing opens.
void TDAppl::openFormOnce(const QString& resourceName, const QString& command)
{
    if (!HasService(Services.FindFormByResName, "Open", "the form services"))
        return;
    if (TDForm* open = Services.FindFormByResName(resourceName)) {
        if (Services.BringFormToFront)
            Services.BringFormToFront(open);
        return;
    }
    if (!MainContext || !HasService(Services.RunScript, "Open", "the script engine"))
        return;
    Services.RunScript(command, *MainContext, MainForm ? MainForm->Form() : nullptr);
    // RunScript returns nothing, so a second lookup tells whether the command opened the form. The
    // resource name must therefore be the one written inside the command.
    if (TDForm* opened = Services.FindFormByResName(resourceName); opened && Services.ShowForm)
        Services.ShowForm(opened);
}

namespace {
// Both %1 take the separator, then %2 takes the form: OV_FILES.FM with ';' gives call
// OpenFormTop("ptBrowse";"OV_FILES.FM";"QRY.DATA").
QString browse(const QString& form, const QChar separator)
{
    return QStringLiteral("call OpenFormTop(\"ptBrowse\"%1\"%2\"%1\"QRY.DATA\")").arg(separator).arg(form);
}
}  // namespace

void TDAppl::OpenMyStatus()
{
    // Stays empty without a main context or the lookup service. A key of 17 makes the command's
    // last argument "17=OV_USER".
    QString userKey;
    if (MainContext && Services.LookUp)
        userKey = Services.LookUp(*MainContext, QStringLiteral("OV_USER"), QStringLiteral("UNAME"),
                                  MainContext->UserName, QStringLiteral("OV_USER"));
    openFormOnce(QStringLiteral("OV_MYSTATUS.FM"),
                 QStringLiteral("call OpenFormTop(\"ptEdit\",\"OV_MYSTATUS.FM\",\"WORK.OV_USER\",1,\"%1=OV_USER\")")
                     .arg(userKey));
}

void TDAppl::OpenMyProcedures()
{
    const QString user = MainContext ? MainContext->UserName : QString();
    openFormOnce(QStringLiteral("OV_MYPROCEDURES.FM"),
                 QStringLiteral("call OpenFormTop(\"ptBrowse\",\"OV_MYPROCEDURES.FM\",\"QRY.DATA\",\"%1\")").arg(user));
}

void TDAppl::OpenMyOldTasks()
{
    openFormOnce(QStringLiteral("OV_BPM_JOBS11_OLD.FM"), browse(QStringLiteral("OV_BPM_JOBS11_OLD.FM"), u';'));
}
void TDAppl::OpenMyInfos()
{
    openFormOnce(QStringLiteral("OV_BPM_MYINFO.FM"), browse(QStringLiteral("OV_BPM_MYINFO.FM"), u';'));
}
void TDAppl::OpenMyTasks()
{
    openFormOnce(TasksFormName, browse(TasksFormName, u';'));
}
void TDAppl::OpenDocuments()
{
    openFormOnce(QStringLiteral("OV_FILES.FM"), browse(QStringLiteral("OV_FILES.FM"), u';'));
}
void TDAppl::OpenLibrary()
{
    openFormOnce(QStringLiteral("OV_ALLFILES.FM"), browse(QStringLiteral("OV_ALLFILES.FM"), u';'));
}
void TDAppl::OpenMyColleagues()
{
    openFormOnce(QStringLiteral("OV_MYCOLLEAGUES.FM"), browse(QStringLiteral("OV_MYCOLLEAGUES.FM"), u','));
}
void TDAppl::OpenContacts()
{
    openFormOnce(QStringLiteral("OV_CONTACTS.FM"), browse(QStringLiteral("OV_CONTACTS.FM"), u','));
}
void TDAppl::OpenBusinesses()
{
    openFormOnce(QStringLiteral("OV_BUSINESSES.FM"), browse(QStringLiteral("OV_BUSINESSES.FM"), u','));
}

void TDAppl::OpenDocBrowser()
{
    // Does not pass through openFormOnce: the service itself raises the browser or creates it.
    if (HasService(Services.OpenDocBrowser, "OpenDocBrowser", "the document browser"))
        Services.OpenDocBrowser(*this);
}

}  // namespace zentra
