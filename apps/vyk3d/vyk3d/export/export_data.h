// The export objects: VExportData, the base of every export the user can start (one action, its
// settings kept between runs), and VExport3dData, the scene exports that hand a scene document to
// a writer through the main window's exportGeneric3d.
//
// A scene export keeps an ordered list of texture formats (which one is current, the quality of
// the encodings that use one), the user text, the templates folder with its page template and the
// applet record of the web page.
//
// Ownership: exports are children of the main window; a scene export owns its applet record.
// GUI thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class VWindowIfce;
struct VfkApplet;
struct VfkDocument;
struct VykStream;

class VExportData : public QObject
{
    Q_OBJECT

public:
    explicit VExportData(QObject* parent);
    ~VExportData() override;

    QAction* action() const;
    virtual void setEnabled(bool on);

public slots:
    virtual void doExport();

protected:
    QAction* action_ = nullptr;
};

struct VTextureFormat {
    int id;
    QString text; // translated
    QString extension; // without a dot; empty for encodings embedded in the scene file
    bool usesQuality;
    bool isFile; // written as an image file of its own beside the scene file
};

class VExport3dData : public VExportData
{
    Q_OBJECT

public:
    VExport3dData(VWindowIfce* window, const QString& label, const QString& extension, unsigned flags);
    ~VExport3dData() override;

    VWindowIfce* window() const;
    const QString& label() const;
    const QString& extension() const;
    const QString& folder() const;
    void setFolder(const QString& folder);
    // The scene file the running export writes (set by the window's export command).
    const QString& sceneFileName() const;
    void setSceneFileName(const QString& fileName);

    bool hasFlag(unsigned mask) const;
    bool hasOption(unsigned mask) const;
    unsigned options() const;
    void setOptions(unsigned options);
    int quality() const;
    void setQuality(int quality);
    const QString& userText() const;

    void addFormat(int id, const QString& text, const QString& extension, bool usesQuality, bool isFile);
    // Image file types 0, 1, 2, 4, 5, 6 and 7 of the foundation library; others add nothing.
    void addImageFormat(int type);
    // Null outside 0..count-1.
    const VTextureFormat* formatAt(int index) const;
    int formatCount() const;
    int currentFormat() const;
    void setCurrentFormat(int index);
    // 0 when the current index lies outside the list.
    int currentFormatId() const;
    QStringList formatTexts() const;

    const QString& templatesFolder() const;
    void setTemplatesFolder(const QString& folder);
    const QString& templateName() const;
    // The template and its companion text file (base name + ".txt") in the templates folder, empty
    // when the file does not exist.
    QString templateFile() const;
    QString templateTextFile() const;

    // The file beside fileName with the entry's extension (fileName's own extension without an
    // entry): relative names are taken relative to folder, and the result is relative to folder
    // when it lies in it. The process's working directory is not touched.
    QString textureFileName(const QString& fileName, const VTextureFormat* entry) const;

    VfkApplet* applet() const;
    // Takes the record, freeing the previous one.
    void setApplet(VfkApplet* applet);

    void setEnabled(bool on) override;
    // The writer; false in this class.
    virtual bool write(VfkDocument* document, VykStream* stream);

public slots:
    void doExport() override;

private:
    VWindowIfce* window_;
    QString label_;
    QString extension_;
    QString folder_;
    QString sceneFileName_;
    unsigned flags_;
    unsigned options_ = 0;
    int currentFormat_ = 0;
    QList<VTextureFormat> formats_;
    int quality_ = 70;
    QString userText_;
    QString templatesFolder_;
    QString templateName_;
    VfkApplet* applet_ = nullptr;
};
