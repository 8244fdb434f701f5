/*
 * Shows one picture inside a scroll box and changes its scale by resizing the image control, which
 * stretches what it holds. Loading and both zoom buttons end in the same resizing step, which also
 * refreshes the scroll range. The opening function creates a viewer owned by the application,
 * docks it, loads the file if one is named, and shows the window whether or not the load
 * succeeded.
 */
#include "mail/windows/picture_viewer.h"

#include "core/context/zthread.h"
#include "mail/windows/mail_window_widgets.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/application.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/std_controls.h"
#include "storage/resources/project_folders.h"

#include <QDir>
#include <QFileInfo>

namespace zentra {

const TClassInfo* TPicForm::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TPicForm, TForm>("TPicForm", [](PropBuilder<TPicForm>&) {});
    return info;
}

TPicForm::TPicForm(TComponent* owner, TZThread& session) : TForm(owner)
{
    static int opened = 0;  // names are unique among the application's components
    SetName(QStringLiteral("PicForm%1").arg(++opened));
    SetCaption(QStringLiteral("Εμφάνιση Εικόνας"));
    SetBounds(0, 0, 640, 480);
    TPanel* buttons = NewMailPanel(this, this, QStringLiteral("Panel1"), alTop, 36);
    m_zoomOut = NewMailButton(this, buttons, QStringLiteral("SpeedButton1"),
                              TranslateText(&session, QStringLiteral("Zoum out")), 4);
    m_zoomOut->OnClick = [this](TObject*) { ZoomOut(); };
    // The offset is worked out from the first button's width, so that button has to be created
    // before this one.
    m_zoomIn = NewMailButton(this, buttons, QStringLiteral("SpeedButton2"),
                             TranslateText(&session, QStringLiteral("Zoom in")), 8 + m_zoomOut->Width());
    m_zoomIn->OnClick = [this](TObject*) { ZoomIn(); };
    m_box = new TScrollBox(this);
    m_box->SetName(QStringLiteral("TPanel1"));
    m_box->SetParent(this);
    m_box->SetAlign(alClient);
    m_box->SetAutoScroll(true);
    m_picture = new TImage(this);
    m_picture->SetName(QStringLiteral("Picture"));
    m_picture->SetParent(m_box);
    // Zooming relies on this: the picture is drawn to the control's bounds, so new bounds mean a
    // new scale.
    m_picture->SetStretch(true);
    m_picture->SetBounds(0, 0, 0, 0);
}

bool TPicForm::LoadPicture(const QString& path)
{
    try {
        m_picture->Picture()->LoadFromFile(path);
    } catch (const std::exception&) {
        return false;  // an empty viewer says enough
    }
    resizePicture(m_picture->Picture()->Width() + 20, m_picture->Picture()->Height() + 20);
    return true;
}

void TPicForm::ZoomOut()
{
    // Whole-number division drops an odd pixel, so zooming out and in again may not restore the
    // size: 121 becomes 60, then 120.
    resizePicture(m_picture->Width() / 2, m_picture->Height() / 2);
}

void TPicForm::ZoomIn()
{
    resizePicture(m_picture->Width() * 2, m_picture->Height() * 2);
}

void TPicForm::resizePicture(int width, int height)
{
    m_picture->SetBounds(0, 0, width, height);
    m_box->UpdateScrollRange();
}

TPicForm* OpenPictureViewer(MailWindowPorts& ports, TZThread& session, const QString& fileName)
{
    auto* viewer = new TPicForm(Application(), session);
    DockMailWindow(ports, viewer, DockSide::Main);
    // Backslashes become slashes so that a name such as img\a.png is split into folder and file
    // below the resources folder.
    const QString name = QString(fileName).replace(u'\\', u'/').trimmed();
    if (!name.isEmpty())
        viewer->LoadPicture(QDir(ResolvePath(ResourceFolderOf(session))).filePath(name));
    viewer->Show();
    return viewer;
}

}  // namespace zentra
