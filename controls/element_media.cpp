/*
 * Plays a file through a playback object that is created on the first successful check in Play and
 * then reused. Until that moment there is no player, so Stop, Playing and ErrorText each cope with
 * its absence. The record and the inspector handle the name and bounds; FileName must be set
 * before Play.
 */
#include "controls/element_media.h"

#include "controls/element_progress.h"
#include "platform/base/exception.h"
#include "platform/ui/media_module.h"

#include <QFileInfo>

namespace zentra {

const TClassInfo* TMediaPlayer1::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TMediaPlayer1, TPanel>("TMediaPlayer1", [](PropBuilder<TMediaPlayer1>&) {});
    return info;
}

TMediaPlayer1::TMediaPlayer1(TComponent* owner) : TPanel(owner) {}

// Defined here because the header only forward-declares MediaPlayback, and the unique_ptr needs
// the complete type to delete it.
TMediaPlayer1::~TMediaPlayer1() = default;

const ElementRecord& TMediaPlayer1::Record() const
{
    // The name takes tag 1, so the geometry tags run from 2 to 5 while their second argument still
    // counts from 0.
    static const ElementRecord record(record_schema::MediaPlayer(),
                                      {NameTag(1), GeometryTag<TControl>(2, 0), GeometryTag<TControl>(3, 1),
                                       GeometryTag<TControl>(4, 2), GeometryTag<TControl>(5, 3)});
    return record;
}

const ElementInspector& TMediaPlayer1::Inspector() const
{
    const RecordSchema& s = record_schema::MediaPlayer();
    static const ElementInspector inspector{{NameRow(s.Row(1)), GeometryRow(s.Row(2), 0), GeometryRow(s.Row(3), 1),
                                             GeometryRow(s.Row(4), 2), GeometryRow(s.Row(5), 3)}};
    return inspector;
}

void TMediaPlayer1::Play()
{
    // An empty name or a folder fails here as well, before any player is created.
    if (!QFileInfo(FileName).isFile())
        throw Exception(QStringLiteral("The media player cannot open \"%1\": no such file").arg(FileName));
    if (!Media().HasAudioOutput())
        throw Exception(QStringLiteral("The media player cannot play \"%1\": this computer has no audio output")
                            .arg(QFileInfo(FileName).fileName()));
    if (!m_player)
        m_player = Media().NewPlayer();
    m_player->Play(QFileInfo(FileName).absoluteFilePath());
}

void TMediaPlayer1::Stop()
{
    if (m_player)
        m_player->Stop();
}

bool TMediaPlayer1::Playing() const
{
    return m_player && m_player->Playing();
}

QString TMediaPlayer1::ErrorText() const
{
    // Failures that Play raises itself are not repeated here; this is the player's own text.
    return m_player ? m_player->ErrorText() : QString();
}

}  // namespace zentra
