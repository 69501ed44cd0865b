// VExportQtvr: the movie export that writes the frames as a QuickTime VR object movie, one column
// per frame in one row, each frame a tenth of a second. The movie is kept in memory until end()
// writes it to a temporary file beside the target and renames it over the target, so only the
// final file remains. Names that do not survive a conversion to Latin-1 are refused.
// GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/export/export_movie.h"

struct VsdkQtvr;

class VExportQtvr : public VExportMovieData
{
public:
    explicit VExportQtvr(VWindowIfce* window);
    ~VExportQtvr() override;

    bool isValidFileName(const QString& name) const override;
    QString fileTypeName() const override;
    QString extension() const override;
    QStringList fileNames() const override;
    bool begin() override;
    bool addFrame(VykImage* image, int index, VykProgress* progress) override;
    bool end() override;

private:
    VsdkQtvr* writer_ = nullptr;
    VykStream* stream_ = nullptr;
};
