#pragma once
// TZXmlDocument: the small reader of element texts by path that project plans are read
// with. It matches tags literally and does not parse XML: an element with attributes is
// not found by its opening tag (the plan's namespaced root is found by a quirk of the
// positions, see SelectPath), entities are not decoded and an empty-tag element reads as
// an empty text. Plans rely on exactly these rules, so they are kept as they are.

#include <QString>
#include <QStringList>

namespace zentra {

class TZXmlDocument {
public:
    static constexpr int kMaxPathComponents = 1000;

    // The file's lines joined by line breaks; texts outside the Windows code page become
    // "?" as they would in the code page the values are stored in. Raises when the file
    // cannot be read.
    void LoadFromFile(const QString& fileName);
    void SetText(const QString& text);

    // Selects the elements named by the path's last component inside those named by the
    // others, the first of them current.
    void SelectPath(const QString& path);
    // The text of the child element `name` of the current element; sets the end flag when
    // there is no current element.
    QString GetValue(const QString& name);
    // The next sibling becomes the current element.
    void Next();

    // Whether the current element's text holds `text` (false past the last element),
    // without touching the end flag.
    bool CurrentElementHolds(const QString& text) { return currentItem().contains(text); }

    bool EndFlag() const { return m_endFlag; }
    int ItemIndex() const { return m_itemIndex; }
    int Depth() const { return int(m_path.size()); }
    QStringView CurrentPart() const { return m_currentPart; }

private:
    // The text of the current element: the current part's item of that number when split
    // at the last component's closing tag. Items are found by walking on from the last one
    // found, so reading a list element by element costs its length once.
    QStringView currentItem();

    QString m_text;
    // A view of m_text: a plan of thousands of tasks is megabytes, not copied per path.
    QStringView m_currentPart;
    QStringList m_path;
    int m_itemIndex = 1;
    bool m_endFlag = false;
    // Where the item numbered m_cursorIndex starts in m_currentPart (-1: past the last).
    int m_cursorIndex = 1;
    qsizetype m_cursorStart = 0;
    // Where that item ends (-1: it runs to the part's end; kUnknown: not looked for yet).
    static constexpr qsizetype kUnknown = -2;
    qsizetype m_cursorEnd = kUnknown;
};

}  // namespace zentra
