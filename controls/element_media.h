#pragma once
// The designable media player: a panel on the form that plays a sound or video file
// through the media module (platform/ui/media_module.h). Its record holds only its name and bounds; what it plays is set
// at run time.

#include "controls/element_contract.h"
#include "platform/ui/ext_controls.h"

#include <memory>

namespace zentra {

class MediaPlayback;

class TMediaPlayer1 : public TPanel, public TDesignable {
    ZENTRA_CLASS
public:
    explicit TMediaPlayer1(TComponent* owner);
    ~TMediaPlayer1() override;

    const ElementRecord& Record() const override;
    const ElementInspector& Inspector() const override;
    QString DesignerEntry() const override { return QStringLiteral("MediaPlayer :") + Name(); }

    QString FileName;
    // Starts playing FileName. Raises Exception with a clear message when the file does
    // not exist or the machine has no audio output.
    void Play();
    void Stop();
    bool Playing() const;
    // The player's own error text after a failed start, else empty.
    QString ErrorText() const;

private:
    std::unique_ptr<MediaPlayback> m_player;
};

}  // namespace zentra
