#pragma once
// The picture viewer: a picture of the application's resources in a scrolling box, with
// a button halving and one doubling its size. A picture that cannot be read leaves the
// viewer empty, without a message.

#include "platform/ui/forms.h"

namespace zentra {

class TButton;
class TImage;
class TScrollBox;
class TZThread;
struct MailWindowPorts;

class TPicForm : public TForm {
    ZENTRA_CLASS
public:
    TPicForm(TComponent* owner, TZThread& session);

    // Shows `path` at its size plus 20 pixels each way; false when it is no picture.
    bool LoadPicture(const QString& path);
    void ZoomOut();
    void ZoomIn();

    TImage* Picture() const { return m_picture; }
    TButton* ZoomOutButton() const { return m_zoomOut; }
    TButton* ZoomInButton() const { return m_zoomIn; }

private:
    void resizePicture(int width, int height);

    TScrollBox* m_box = nullptr;
    TImage* m_picture = nullptr;
    TButton* m_zoomOut = nullptr;
    TButton* m_zoomIn = nullptr;
};

// `PictureViewer`: the file named, relative to the RESOURCES folder, shown in a new viewer
// docked in the main pager.
TPicForm* OpenPictureViewer(MailWindowPorts& ports, TZThread& session, const QString& fileName);

}  // namespace zentra
