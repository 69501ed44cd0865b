// VExportFlash: the movie export that writes the frames as an SWF movie (one movie frame per
// frame image, 12 frames per second, the first frame's size). The movie is kept in memory until
// end() writes it to a temporary file beside the target and renames it over the target.
// GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/export/export_movie.h"

struct VsdkSwf;

class VExportFlash : public VExportMovieData
{
public:
    explicit VExportFlash(VWindowIfce* window);
    ~VExportFlash() override;

    QString fileTypeName() const override;
    QString extension() const override;
    QStringList fileNames() const override;
    bool begin() override;
    bool addFrame(VykImage* image, int index, VykProgress* progress) override;
    // True only when the whole movie reached the target file.
    bool end() override;

private:
    VsdkSwf* writer_ = nullptr;
    VykStream* stream_ = nullptr;
};
