// VExportJpeg: the movie export that writes every frame as a JPEG file of its own (quality 95),
// named by the output name, the frame index right-aligned in four characters padded with spaces
// (longer numbers whole), and ".jpg". Each file is written to a temporary file beside it and
// renamed over the target only when it was written completely. GUI thread only.
#pragma once

#include "apps/vyk3d/vyk3d/export/export_movie.h"

class VExportJpeg : public VExportMovieData
{
public:
    explicit VExportJpeg(VWindowIfce* window);

    // The file of frame index.
    QString frameFileName(int index) const;

    QString fileTypeName() const override;
    QString extension() const override;
    // A series of pictures, not a movie.
    QString saveDialogTitle() const override;
    QStringList fileNames() const override;
    bool addFrame(VykImage* image, int index, VykProgress* progress) override;
};
