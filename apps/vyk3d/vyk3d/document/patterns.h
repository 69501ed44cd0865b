// VPatterns: the list of printed calibration patterns and the current one.
//
// Each pattern is a name and its printed size in centimetres. The list lives in the user settings
// ("/Pattern_List", "/Current_Pattern") and the current pattern in the project file (chunk
// 0x80001200). At most 64 patterns; an index outside the list names no pattern. Only setCurrent
// signals; whoever changes the list otherwise tells the views through the document.
//
// Ownership: a QObject without parent, deleted by the document. at() points into the list and is
// valid until the list changes. GUI thread only.
#pragma once

#include <QObject>
#include <QString>

class QPrinter;
struct VykProgress;
struct VykStream;

struct VPattern {
    bool predefined = false; // built in: not edited or removed in the print dialog
    QString name;
    double width = 27; // cm, along the drawing's 27-unit axis
    double height = 19; // cm, along its 19-unit axis

    // The text of list entries: the name, then height and width in centimetres ("Desk (19cm x
    // 27cm)"), each number with six significant digits.
    QString description() const;
};

class VPatterns : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxPatterns = 64;

    VPatterns();
    ~VPatterns() override;

    int count() const;
    int current() const;
    // Null outside 0..count-1.
    const VPattern* at(int index) const;
    bool hasCurrent() const;
    // An index outside the list selects 0. Signals only when the index changed.
    void setCurrent(int index);
    // Empties the list; the current index stays.
    void clear();
    // The first pattern of that name ignoring case, else -1.
    int find(const QString& name) const;
    // The first pattern whose width and height are each within 0.001, else -1.
    int findSize(double width, double height) const;
    // The index of a pattern of that name and size when there is one; else appends the pattern,
    // renamed with uniqueName when only the name is taken. A full list replaces its last pattern.
    int add(const VPattern& pattern);
    // The name with a number after it that no pattern of the list uses yet ("Board" gives
    // "Board 1", "Board 3" while "Board 3" exists gives "Board 4").
    QString uniqueName(const QString& name) const;
    // 0 without a current pattern.
    double currentWidth() const;
    // min(width / 27, height / 19) of the current pattern, 1 without one.
    double currentScale() const;

    // The chunk 0x80001200 of the pattern in the current slot. False at the first failed write.
    bool save(VykStream* stream, VykProgress* progress) const;
    // Reads a chunk 0x80001200 at the stream position, finds or adds its pattern and makes it
    // current without a signal. False, with the list unchanged, for a damaged chunk, a name that
    // does not fill its leaf, or a size that is not a finite positive number.
    bool load(VykStream* stream, VykProgress* progress);
    // The two halves of load: read fills pattern from the chunk (untouched on failure) and leaves
    // every list alone; adopt finds or adds the pattern and makes it current without a signal. A
    // predefined paper is found also under its English name or its name in the language of the
    // texts, at its own size: a project from the other language adds nothing.
    static bool read(VykStream* stream, VykProgress* progress, VPattern* pattern);
    void adopt(const VPattern& pattern);

    // The application's user settings: "/Current_Pattern" and "/Pattern_List", the fields
    // predefined:name:width:height of every pattern joined by ':'. Inside a name ':' is written
    // "\:" and '\' "\\"; a pattern without a name is not written.
    void saveSettings() const;
    // Replaces the list from the user settings; an empty result becomes the six predefined
    // paper sizes with the second (A4) current. The predefined papers are named in the language
    // of the texts, whichever language the list was written in; a list stored after restoring
    // restores to the same list.
    void restoreSettings();

    // Prints the current pattern at its size (patterns/pattern_drawing.h, which defines this
    // member with the drawing); false without a current pattern.
    bool print(QPrinter* printer) const;

signals:
    void qsignalCurrentChanged();

private:
    void namePapersInTheTextsLanguage();

    struct Data;
    Data* d_;
};
