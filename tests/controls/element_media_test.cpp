// The media player plays a short generated WAV file, or says clearly why it cannot: a
// missing file, or a computer without an audio output (a headless test machine).

#include "controls/element_media.h"
#include "platform/base/exception.h"
#include "platform/ui/forms.h"
#include "platform/ui/media_module.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace zentra {
namespace {

// A tenth of a second of a 440 Hz tone, 8 kHz mono 16-bit PCM.
void writeTone(const QString& path)
{
    const int rate = 8000, samples = rate / 10;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    for (int i = 0; i < samples; ++i)
        out << qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
}

TEST(MediaPlayer, PlaysAWaveOrSaysWhyNot)
{
    QTemporaryDir dir;
    TForm form(nullptr);
    TMediaPlayer1 player(&form);
    player.FileName = dir.filePath("missing.wav");
    try {
        player.Play();
        ADD_FAILURE() << "a missing file played";
    } catch (const Exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("no such file")) << e.what();
    }

    player.FileName = dir.filePath("tone.wav");
    ASSERT_NO_FATAL_FAILURE(writeTone(player.FileName));
    if (!Media().HasAudioOutput()) {
        try {
            player.Play();
            ADD_FAILURE() << "played without an audio output";
        } catch (const Exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("no audio output")) << e.what();
        }
        return;
    }
    EXPECT_NO_THROW(player.Play());
    player.Stop();
    EXPECT_FALSE(player.Playing());
}

}  // namespace
}  // namespace zentra
