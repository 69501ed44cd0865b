#include "patterns.h"

#include "libvqt/vqtcore/app_services.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/settings.h"
#include "libvyk/chunk.h"
#include "libvyk/progress.h"
#include "record_io.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr uint32_t kTagPattern = 0x80001200u;
constexpr uint32_t kTagLatin1Name = 0x1201;
constexpr uint32_t kTagWidth = 0x1202;
constexpr uint32_t kTagHeight = 0x1203;
constexpr uint32_t kTagName = 0x1204;
// The Latin-1 name of older files, terminator included.
constexpr int kLatin1NameMax = 128;

const char kListKey[] = "/Pattern_List";
const char kCurrentKey[] = "/Current_Pattern";

// The predefined paper sizes, in list order: the key of the name, its English text, the size.
struct Paper {
    const char* key;
    const char* text;
    double width, height;
};
constexpr Paper kPapers[] = {
    {"DLG_Print:A5Paper", "A5 Paper", 18.9, 13.3},
    {"DLG_Print:A4Paper", "A4 Paper", 27, 19},
    {"DLG_Print:B4Paper", "B4 Paper", 32.2, 22.8},
    {"DLG_Print:B5Paper", "B5 Paper", 22.4, 15.763},
    {"DLG_Print:LegalPaper", "Legal Paper", 27, 19},
    {"DLG_Print:LetterPaper", "Letter Paper", 26.2, 18.437},
};
constexpr int kPaperCount = int(sizeof(kPapers) / sizeof(kPapers[0]));

QString paperName(const Paper& paper)
{
    return Vqt::translate(paper.key, paper.text);
}

bool sameSize(double a, double b)
{
    return std::fabs(a - b) < 0.001;
}

bool sameSizes(const VPattern& a, double width, double height)
{
    return sameSize(a.width, width) && sameSize(a.height, height);
}

// The paper's names in capitals: its English name, its name in the language of the texts and its
// name in every language the program has.
QStringList upperNamesOf(const Paper& paper)
{
    QStringList names { QString::fromLatin1(paper.text).toUpper(), paperName(paper).toUpper() };
    for (const QString& name : Vqt::translateInEveryLanguage(paper.key))
        names.append(name.toUpper());
    return names;
}

// The paper at its own size, named by any of its names (upperNamesOf), in any letter case.
bool isPaper(const VPattern& p, const Paper& paper, const QStringList& upperNames)
{
    return sameSizes(p, paper.width, paper.height) && upperNames.contains(p.name.toUpper());
}

QString escaped(const QString& name)
{
    QString out = name;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char(':'), QLatin1String("\\:"));
    return out;
}

// Splits at every ':' that no '\' escapes and drops empty fields. "\:" and "\\" stand for the
// character; any other '\' is kept as it stands, as lists written before escaping hold it.
QStringList splitFields(const QString& text)
{
    QStringList fields;
    QString field;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()
            && (text.at(i + 1) == QLatin1Char(':') || text.at(i + 1) == QLatin1Char('\\'))) {
            field += text.at(++i);
        } else if (c == QLatin1Char(':')) {
            if (!field.isEmpty())
                fields.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.isEmpty())
        fields.append(field);
    return fields;
}

QSettings* userSettings()
{
    return Vqt::userSettings();
}

// A UTF-16 name leaf: the units up to the first 0 unit, which must end the leaf exactly.
bool readName(const VykChunk& chunk, VykStream* stream, QString* name)
{
    const int64_t units = (static_cast<int64_t>(chunk.size) - 8) / 2;
    QString text;
    for (int64_t i = 0; i < units; ++i) {
        const uint16_t unit = vyk_stream_read_u16(stream);
        if (vyk_stream_error(stream))
            return false;
        if (unit == 0) {
            if (chunk.size != 10 + 2 * static_cast<int64_t>(text.size()))
                return false;
            *name = text;
            return true;
        }
        text += QChar(unit);
    }
    return false;
}

bool writeName(const QString& name, VykStream* stream)
{
    VykChunk leaf{};
    leaf.tag = kTagName;
    leaf.size = static_cast<uint32_t>(10 + 2 * name.size());
    if (!vyk_chunk_write_header(&leaf, stream))
        return false;
    for (QChar c : name)
        if (!vyk_stream_write_u16(stream, c.unicode()))
            return false;
    return vyk_stream_write_u16(stream, 0) != 0;
}

bool writeFloatLeaf(uint32_t tag, double value, VykStream* stream)
{
    VykChunk leaf{};
    leaf.tag = tag;
    leaf.size = 12;
    return vyk_chunk_write_header(&leaf, stream)
        && vyk_stream_write_float(stream, static_cast<float>(value));
}

} // namespace

QString VPattern::description() const
{
    return QStringLiteral("%1 (%2cm x %3cm)")
        .arg(name, QString::number(height, 'g', 6), QString::number(width, 'g', 6));
}

struct VPatterns::Data {
    VPattern table[kMaxPatterns];
    int count = 0;
    int current = 0;
};

VPatterns::VPatterns()
    : d_(new Data)
{
}

VPatterns::~VPatterns()
{
    delete d_;
}

int VPatterns::count() const
{
    return d_->count;
}

int VPatterns::current() const
{
    return d_->current;
}

const VPattern* VPatterns::at(int index) const
{
    return index >= 0 && index < d_->count ? &d_->table[index] : nullptr;
}

bool VPatterns::hasCurrent() const
{
    return at(d_->current) != nullptr;
}

void VPatterns::setCurrent(int index)
{
    if (index < 0 || index >= d_->count)
        index = 0;
    if (index == d_->current)
        return;
    d_->current = index;
    emit qsignalCurrentChanged();
}

void VPatterns::clear()
{
    d_->count = 0;
}

int VPatterns::find(const QString& name) const
{
    const QString upper = name.toUpper();
    for (int i = 0; i < d_->count; ++i)
        if (d_->table[i].name.toUpper() == upper)
            return i;
    return -1;
}

int VPatterns::findSize(double width, double height) const
{
    for (int i = 0; i < d_->count; ++i)
        if (sameSizes(d_->table[i], width, height))
            return i;
    return -1;
}

int VPatterns::add(const VPattern& pattern)
{
    const int found = find(pattern.name);
    if (found >= 0 && sameSizes(d_->table[found], pattern.width, pattern.height))
        return found;
    const QString name = found >= 0 ? uniqueName(pattern.name) : pattern.name;
    int slot = d_->count;
    if (slot < kMaxPatterns)
        ++d_->count;
    else
        slot = kMaxPatterns - 1;
    d_->table[slot] = pattern;
    d_->table[slot].name = name;
    return slot;
}

QString VPatterns::uniqueName(const QString& name) const
{
    const qsizetype n = name.size();
    const qsizetype s = name.lastIndexOf(QLatin1Char(' '));
    int best = 1;
    qsizetype k = 0;
    for (qsizetype j = 1; j < n - s; ++j) {
        bool ok = false;
        const int value = name.right(j).toInt(&ok);
        if (!ok)
            break;
        k = j;
        best = std::max(best, value);
    }
    QString base = name.left(n - k);
    if (k == 0)
        base += QLatin1Char(' ');
    for (int i = 0; i < d_->count; ++i) {
        const QString& other = d_->table[i].name;
        if (!other.startsWith(base))
            continue;
        bool ok = false;
        const int value = other.mid(base.size()).toInt(&ok);
        if (ok && value < INT32_MAX)
            best = std::max(best, value + 1);
    }
    return base + QString::number(best);
}

double VPatterns::currentWidth() const
{
    const VPattern* p = at(d_->current);
    return p ? p->width : 0;
}

double VPatterns::currentScale() const
{
    const VPattern* p = at(d_->current);
    return p ? std::min(p->width / 27, p->height / 19) : 1;
}

bool VPatterns::save(VykStream* stream, VykProgress*) const
{
    // The current slot even when the list is empty: the chunk then holds the pattern that stood
    // there last, or the default one.
    const int index = std::clamp(d_->current, 0, kMaxPatterns - 1);
    const VPattern& p = d_->table[index];
    VykChunk chunk{};
    return vyk_chunk_begin(&chunk, kTagPattern, stream) && writeName(p.name, stream)
        && writeFloatLeaf(kTagWidth, p.width, stream) && writeFloatLeaf(kTagHeight, p.height, stream)
        && vyk_chunk_end(&chunk, stream);
}

bool VPatterns::load(VykStream* stream, VykProgress* progress)
{
    VPattern pattern;
    if (!read(stream, progress, &pattern))
        return false;
    adopt(pattern);
    return true;
}

bool VPatterns::read(VykStream* stream, VykProgress* progress, VPattern* out)
{
    VPattern pattern;
    VykChunk chunk{};
    if (!vyk_chunk_open(&chunk, kTagPattern, stream))
        return false;
    while (vyk_chunk_next(&chunk, stream)) {
        if (progress && vyk_progress_is_cancelled(progress))
            return false;
        switch (chunk.tag) {
        case kTagLatin1Name: {
            char text[kLatin1NameMax] = {};
            if (!vdoc_read_leaf_cstring(&chunk, stream, text, kLatin1NameMax))
                return false;
            pattern.name = QString::fromLatin1(text);
            if (chunk.size != pattern.name.size() + 9)
                return false;
            break;
        }
        case kTagName:
            if (!readName(chunk, stream, &pattern.name))
                return false;
            break;
        case kTagWidth:
        case kTagHeight: {
            if (chunk.size != 12)
                return false;
            const double value = vyk_stream_read_float(stream);
            // A size divides the drawing's scale: only finite positive centimetres are taken.
            if (!std::isfinite(value) || value <= 0)
                return false;
            (chunk.tag == kTagWidth ? pattern.width : pattern.height) = value;
            break;
        }
        default:
            break;
        }
        if (vyk_stream_error(stream))
            return false;
    }
    // A child that did not fit the container leaves the cursor short of its end.
    if (chunk.cursor != chunk.end || !vyk_chunk_skip(&chunk, stream))
        return false;
    *out = pattern;
    return true;
}

void VPatterns::adopt(const VPattern& pattern)
{
    // A project written while the program spoke another language names a predefined paper under
    // that language's name, which the list, named in the language of the texts, does not hold: the
    // paper's pattern of the list is the one meant. Added, it would stand in the list for good
    // beside the paper it is.
    const VPattern* named = at(find(pattern.name));
    if (!named || !sameSizes(*named, pattern.width, pattern.height)) {
        for (const Paper& paper : kPapers) {
            const QStringList names = upperNamesOf(paper);
            if (!isPaper(pattern, paper, names))
                continue;
            for (int i = 0; i < d_->count; ++i) {
                if (d_->table[i].predefined && isPaper(d_->table[i], paper, names)) {
                    d_->current = i;
                    return;
                }
            }
        }
    }
    d_->current = add(pattern);
}

void VPatterns::saveSettings() const
{
    QSettings* settings = userSettings();
    if (!settings)
        return;
    settings->setValue(QLatin1String(kCurrentKey), d_->current);
    QStringList fields;
    for (int i = 0; i < d_->count; ++i) {
        const VPattern& p = d_->table[i];
        // An empty field is dropped on reading and would shift every later pattern.
        if (p.name.isEmpty())
            continue;
        fields << QLatin1String(p.predefined ? "1" : "0") << escaped(p.name)
               << QString::number(p.width, 'g', 6) << QString::number(p.height, 'g', 6);
    }
    settings->setValue(QLatin1String(kListKey), fields.join(QLatin1Char(':')));
}

void VPatterns::restoreSettings()
{
    d_->count = 0;
    d_->current = 0;
    QSettings* settings = userSettings();
    const QString text = settings ? settings->value(QLatin1String(kListKey)).toString() : QString();
    const QStringList fields = splitFields(text);
    for (qsizetype i = 0; i + 4 <= fields.size() && d_->count < kMaxPatterns; i += 4) {
        bool flagOk = false, widthOk = false, heightOk = false;
        const int flag = fields[i].toInt(&flagOk);
        const double width = fields[i + 2].toDouble(&widthOk);
        const double height = fields[i + 3].toDouble(&heightOk);
        if (!flagOk || !widthOk || !heightOk)
            break;
        // The toolkit reads "inf" as a number; a pattern of no finite size cannot be printed.
        if (fields[i + 1].isEmpty() || !(width > 0) || !(height > 0) || !std::isfinite(width)
            || !std::isfinite(height))
            continue;
        d_->table[d_->count++] = VPattern{flag != 0, fields[i + 1], width, height};
    }
    const int current = settings ? settings->value(QLatin1String(kCurrentKey), 0).toInt() : 0;
    d_->current = current >= 0 && current < d_->count ? current : 0;
    if (d_->count > 0) {
        namePapersInTheTextsLanguage();
        return;
    }
    for (const Paper& paper : kPapers)
        d_->table[d_->count++] = VPattern{true, paperName(paper), paper.width, paper.height};
    d_->current = 1;
}

// A list written while the program spoke another language holds the predefined papers under that
// language's names. Each predefined pattern is the paper it is named after in English, in the
// language of the texts or in any other language the program has, compared ignoring case as names
// are everywhere in the list (the paper's own spelling in English or in the language of the texts
// is taken first), else the first paper of its size not yet taken (A4 and Legal share theirs, and
// the list holds them in table order); a predefined pattern of no
// paper's size keeps its name. Each takes its paper's name unless, as find() would see the list
// after the renames, the first holder of that name is another pattern.
//
// Judged on the names from before the renames, a pattern kept its own name for one whose holder
// then gave it up for another paper's, and the list read back to another one at the next start.
// So every pattern of a paper takes the paper's name at first; one whose name is held keeps its
// own, which may in turn hold another one's, until no pattern changes (names are only given back,
// so this ends).
void VPatterns::namePapersInTheTextsLanguage()
{
    QString names[kPaperCount], upperNames[kPaperCount];
    QStringList upperAnyName[kPaperCount];
    for (int k = 0; k < kPaperCount; ++k) {
        names[k] = paperName(kPapers[k]);
        upperNames[k] = names[k].toUpper();
        upperAnyName[k] = upperNamesOf(kPapers[k]);
    }
    QString upper[kMaxPatterns];
    for (int i = 0; i < d_->count; ++i)
        upper[i] = d_->table[i].name.toUpper();

    bool taken[kPaperCount] = {};
    int paperOf[kMaxPatterns];
    std::fill(paperOf, paperOf + kMaxPatterns, -1);
    for (const bool exact : { true, false }) {
        for (int i = 0; i < d_->count; ++i) {
            const VPattern& p = d_->table[i];
            for (int k = 0; k < kPaperCount && p.predefined && paperOf[i] < 0; ++k) {
                const bool named = exact ? p.name == QLatin1String(kPapers[k].text) || p.name == names[k]
                                         : upperAnyName[k].contains(upper[i]);
                if (!taken[k] && named) {
                    paperOf[i] = k;
                    taken[k] = true;
                }
            }
        }
    }
    for (int i = 0; i < d_->count; ++i) {
        const VPattern& p = d_->table[i];
        for (int k = 0; k < kPaperCount && p.predefined && paperOf[i] < 0; ++k) {
            if (!taken[k] && sameSizes(p, kPapers[k].width, kPapers[k].height)) {
                paperOf[i] = k;
                taken[k] = true;
            }
        }
    }

    bool renamed[kMaxPatterns];
    for (int i = 0; i < d_->count; ++i)
        renamed[i] = paperOf[i] >= 0;
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < d_->count; ++i) {
            if (!renamed[i])
                continue;
            const QString& wanted = upperNames[paperOf[i]];
            int holder = -1;
            for (int j = 0; j < d_->count && holder < 0; ++j) {
                const QString& name = j != i && renamed[j] ? upperNames[paperOf[j]] : upper[j];
                if (name == wanted)
                    holder = j;
            }
            if (holder >= 0 && holder != i) {
                renamed[i] = false;
                changed = true;
            }
        }
    }
    for (int i = 0; i < d_->count; ++i)
        if (renamed[i])
            d_->table[i].name = names[paperOf[i]];
}
