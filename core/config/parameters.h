#pragma once
// Application parameters: the rows of OV_PARAM with their second values overridden per
// user, directly or through a position the user holds (OV_PARAM_USPOS).
//
// A list is filled once by Load and then only read. Reloads build a new list and swap it
// in whole (TZParametersHolder), so a reader on another thread keeps the list it took
// and never sees one half loaded.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace zentra {

class RowSource;

struct TZParameter {
    QString PCODE;  // parameter code, e.g. "OV_USEDOCSEARCH"
    QString PVAL;   // the value from OV_PARAM
    QString PVAL2;  // the second value: from OV_PARAM, replaced by a user or position override

    // The second value when not empty, else the value.
    const QString& EffectiveValue() const { return PVAL2.isEmpty() ? PVAL : PVAL2; }
};

class TZParameters {
public:
    // Refills the list: every row of OV_PARAM in the order read, then the overrides for the
    // user `loginName` (NUNAME of OV_USER) applied one after another, the last for a code
    // winning. A failing query raises; the list keeps what was read until then.
    void Load(RowSource& source, const QString& loginName);

    // The effective value of the first item with exactly this code (letter case counts);
    // empty when there is none.
    QString GetValue(const QString& code) const;
    // The same converted to a 64-bit integer and cut to its low 32 bits; 0 when there is
    // no such item or the value is not an integer.
    int GetInt(const QString& code) const;

    int Count() const { return int(m_items.size()); }
    const QList<TZParameter>& Items() const { return m_items; }

    static QStringList ParameterQueryLines();
    static QStringList OverrideQueryLines(const QString& loginName);

private:
    const TZParameter* find(const QString& code) const;

    QList<TZParameter> m_items;
    QHash<QString, qsizetype> m_firstIndex;  // code -> index of its first item
};

using TZParametersPtr = std::shared_ptr<const TZParameters>;

// The list an installed application reads its parameters from. Get and Set may be called
// from any thread; a list, once set, is never changed.
class TZParametersHolder {
public:
    TZParametersPtr Get() const { return m_current.load(std::memory_order_acquire); }
    void Set(TZParametersPtr parameters) { m_current.store(std::move(parameters), std::memory_order_release); }

    // Loads a new list for the user and swaps it in for the old one. The new list is swapped
    // in even when its load failed partway, so the application goes on with what was read;
    // the error is not raised but returned (empty text when the load succeeded).
    QString Reload(RowSource& source, const QString& loginName);

private:
    std::atomic<TZParametersPtr> m_current;
};

// The session services' view of an application's list (null before the login loaded it):
// the value, empty without a list;
QString AppParamValue(const TZParameters* parameters, const QString& code);
// the integer, 0 without a list; a result of 0 falls back to the built-in default of the
// code: 40 for "OV_UI_GRID_ROW_CAPTION_HEIGHT", 28 for "OV_UI_GRID_ROW_HEIGHT".
int AppParamInt(const TZParameters* parameters, const QString& code);

}  // namespace zentra
