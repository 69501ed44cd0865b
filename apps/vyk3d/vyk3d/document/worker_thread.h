// VWorkerThread: the document's handle on the processing pipeline.
//
// The document steers the pipeline through three values: the target step (the highest step that
// may run; 0 cancelled, -1 failed), the change bits of its open change brackets and a copy of the
// processing settings. This version runs no steps: it keeps and records the values it is given,
// so the document's steering can be watched until the worker thread proper takes its place.
//
// Ownership: the document owns it. GUI thread only.
#pragma once

#include "processing_settings.h"

#include <QObject>

#include <vector>

class VDocument;

class VWorkerThread : public QObject
{
    Q_OBJECT

public:
    explicit VWorkerThread(VDocument* document);
    ~VWorkerThread() override;

    void setTarget(int step);
    int target() const;
    // The document's complete change bits, passed at every begin and end of a bracket.
    void setChangeBits(unsigned bits);
    unsigned changeBits() const;
    void setSettings(const VProcessingSettings& settings);
    const VProcessingSettings& settings() const;
    void quit();
    bool isCancelled() const;

    // Every value passed to setChangeBits, oldest first.
    const std::vector<unsigned>& changeBitsLog() const;
    // Every value passed to setTarget, oldest first.
    const std::vector<int>& targetLog() const;

private:
    VDocument* document_;
    int target_ = 2;
    unsigned changeBits_ = 0;
    bool quit_ = false;
    VProcessingSettings settings_;
    std::vector<unsigned> changeBitsLog_;
    std::vector<int> targetLog_;
};
