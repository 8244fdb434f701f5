#pragma once
// The box dashboard's layout as an expert describes it (box_dashboard.h shows it): how many
// boxes, their size and margin, the caption bar, and where the text fields, pictures and
// buttons sit inside every box; the window caption and whether a row of letter buttons
// jumps to the boxes. Headless.

#include "reports/dashboard/dashboard_chart.h"

#include <QRect>
#include <QString>
#include <QStringList>

namespace zentra::dashboard {

inline constexpr int kMaxBoxFields = 10;
inline constexpr int kMaxBoxImages = 3;
inline constexpr int kMaxBoxButtons = 4;
// Boxes a window lays out at most: the count comes from data, and every box is a handful
// of controls.
inline constexpr int kMaxBoxes = 5000;

struct BoxLayout {
    QString caption;
    int count = 0, margin = 0, width = 0, height = 0, captionHeight = 0;
    int fieldCount = 0, fieldLeft = 0, fieldTop = 0, fieldWidth = 0, fieldHeight = 0;
    int imageCount = 0, imageLeft = 0, imageTop = 0, imageWidth = 0, imageHeight = 0;
    int buttonCount = 0, buttonLeft = 0, buttonTop = 0, buttonWidth = 0, buttonHeight = 0;
    QStringList imageNames;      // 3, the same for every box
    QStringList buttonScripts;   // 4, run with the box's value
    QStringList buttonCaptions;  // 4, translated
    QStringList buttonHints;     // 4, translated
    bool letterRow = false;
    QString refusal;  // why fewer boxes are shown than the answer counts
};

// One box's content: element b (from 1) of "caption", "uvalue" and "field1".."field10".
struct BoxContent {
    QString caption;
    QString value;
    QStringList fields;
};

// Reads the layout; integers that are no numbers are 0, counts are held to 10 fields, 3
// pictures, 4 buttons and kMaxBoxes boxes (with a refusal saying so).
BoxLayout ReadBoxLayout(const AnswerVariable& answer, const Translate& translate);
BoxContent ReadBoxContent(const AnswerVariable& answer, const BoxLayout& layout, int box);

// Columns of boxes in a window that wide: as many whole boxes as fit, at least one; a box
// width of 0 or less gives one column.
int BoxColumns(const BoxLayout& layout, int windowWidth);
// The place of box `index` (from 0) in the box area.
QRect BoxPlace(const BoxLayout& layout, int index, int windowWidth);
// Places inside a box, from 1.
QRect FieldPlace(const BoxLayout& layout, int k);
QRect ImagePlace(const BoxLayout& layout, int k);
QRect ButtonPlace(const BoxLayout& layout, int k);

// The letter row: the Latin capitals A to Z, or the 24 Greek capitals in a Greek session.
QStringList BoxLetters(bool greek);

}  // namespace zentra::dashboard
