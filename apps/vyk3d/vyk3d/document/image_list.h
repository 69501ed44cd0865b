// VImageList: the ordered images of the project with a current and a sticky image.
//
// The list holds one reference on each image (at most once each) and follows their component
// signals: the group signal of any image becomes groupChanged(int, const QString&); the data, mask
// and calibration signals of the current image become currentDataChanged, currentMaskChanged and
// currentCalibChanged. Whenever the current image changes the list announces it: the
// current-image component signal with the image (null for none), currentChanged(int) with the
// index, and, for a calibrated image, currentViewChanged with its camera view (valid only during
// the emission). Images are addressed by their id, except in insert and remove.
//
// Ownership: at(), current() and find() hand out pointers without a reference. Destroying the list
// releases its images and ends its subscriptions.
// Threads: changed in the GUI thread; forwarded image signals run in the thread that changed the
// image.
#pragma once

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "component/signal.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvyk/view.h"

#include <QObject>

namespace Vyk3dApp {

// An item and its new index.
struct IndexChange {
    Vcom::IUnknown* object;
    int index;
};

// Positions of the objects of a collection.
class IObjectEnumerator
{
public:
    virtual ~IObjectEnumerator() = default;
    // The index of the item that is this object, -1 when none is.
    virtual int indexOf(Vcom::IUnknown* object) = 0;
    // Emitted with each item whose index changed.
    virtual Vcom::Signal<IndexChange>* indexChangedSignal() = 0;
};

} // namespace Vyk3dApp

class VImageList : public QObject, public Vyk3dApp::IObjectEnumerator, public Vcom::Slots<>
{
    Q_OBJECT

public:
    VImageList();
    ~VImageList() override;

    int count() const;
    int currentIndex() const;
    int stickyIndex() const;
    Vyk3dApp::IImage* current() const;
    // Index -1 is the current image; null out of range.
    Vyk3dApp::IImage* at(int index) const;
    Vyk3dApp::IImage* find(int id) const;
    int indexOf(int id) const;
    Vcom::Signal<Vyk3dApp::IImage*>* currentImageChangedSignal();

    virtual bool canCut();
    virtual bool canCopy();
    virtual bool canPaste();
    // False while the current image is being painted.
    virtual bool canDelete();

    // Vyk3dApp::IObjectEnumerator
    int indexOf(Vcom::IUnknown* object) override;
    Vcom::Signal<Vyk3dApp::IndexChange>* indexChangedSignal() override;

    // Out of range makes no image current.
    void setCurrent(int index);
    // An id no image has clears the sticky image.
    void setSticky(int id);
    // A negative index (or one past the end) appends. A null or already listed image is ignored.
    void insert(Vyk3dApp::IImage* image, int index);
    // The former index, or -1 when the image is not listed.
    int remove(Vyk3dApp::IImage* image);
    void clear();
    // Moves the image to newIndex (0 to count) and makes it current.
    void move(int id, int newIndex);

signals:
    void groupChanged(int id, const QString& groupName);
    void currentMaskChanged(int id);
    void currentDataChanged(int id);
    void currentCalibChanged(int id);
    void currentChanged(int index);
    void stickinessChanged(int index);
    void currentViewChanged(const VykView* view);
    void reseted();
    void itemAdded(int index);
    void itemRemoved(int index);

private:
    struct Data;
    Data* d_;

    Vyk3dApp::IImage* itemAt(int index) const;
    void announceCurrent();
    void emitIndexesFrom(int index);
    void subscribe(Vyk3dApp::IImage* image);
    void unsubscribe(Vyk3dApp::IImage* image);
    void onGroup(Vyk3dApp::ImageGroupChange change);
    void onData(Vyk3dApp::IImage* image);
    void onMask(Vyk3dApp::IImage* image);
    void onCalib(Vyk3dApp::IImage* image);
};
