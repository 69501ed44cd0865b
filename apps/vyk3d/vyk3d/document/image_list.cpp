/*
 * Keeps the images in a vector of references, with a current and a sticky index that insert,
 * remove and move shift so that each goes on naming the same image. Every listed image is
 * subscribed to its component signals on insert and unsubscribed on remove. After each change,
 * indexChanged is emitted for every item from the changed place to the end. A change of current
 * image goes out through announceCurrent. move is a remove followed by an insert, so it emits the
 * signals of both.
 */
#include "apps/vyk3d/vyk3d/document/image_list.h"

#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "libvyk/view.h"

#include <algorithm>
#include <vector>

struct VImageList::Data {
    // -1 means no current image; sticky uses -1 for no pinned image the same way.
    int current = -1;
    int sticky = -1;
    Vcom::Signal<Vyk3dApp::IImage*> currentImageChanged;
    Vcom::Signal<Vyk3dApp::IndexChange> indexChanged;
    // Declared last: the images are given back before the signals go.
    std::vector<Vcom::Ref<Vyk3dApp::IImage>> items;
};

VImageList::VImageList()
    : d_(new Data)
{
}

VImageList::~VImageList()
{
    // Ends the subscriptions before Data goes, so no forwarded image signal reaches a handler that
    // reads d_.
    disconnectAll();
    delete d_;
}

int VImageList::count() const
{
    return static_cast<int>(d_->items.size());
}

int VImageList::currentIndex() const
{
    return d_->current;
}

int VImageList::stickyIndex() const
{
    return d_->sticky;
}

Vyk3dApp::IImage* VImageList::itemAt(int index) const
{
    // Any index out of range, -1 included, gives null, so current() is null while no image is
    // current.
    return index >= 0 && index < count() ? d_->items[index].get() : nullptr;
}

Vyk3dApp::IImage* VImageList::current() const
{
    return itemAt(d_->current);
}

Vyk3dApp::IImage* VImageList::at(int index) const
{
    return index == -1 ? current() : itemAt(index);
}

Vyk3dApp::IImage* VImageList::find(int id) const
{
    return itemAt(indexOf(id));
}

int VImageList::indexOf(int id) const
{
    for (int i = 0; i < count(); ++i) {
        // The first image with that id wins.
        if (d_->items[i]->id() == id)
            return i;
    }
    return -1;
}

Vcom::Signal<Vyk3dApp::IImage*>* VImageList::currentImageChangedSignal()
{
    return &d_->currentImageChanged;
}

bool VImageList::canCut()
{
    return current() != nullptr;
}

bool VImageList::canCopy()
{
    return current() != nullptr;
}

bool VImageList::canPaste()
{
    return current() != nullptr;
}

bool VImageList::canDelete()
{
    Vyk3dApp::IImage* image = current();
    return image && !image->isPainting();
}

int VImageList::indexOf(Vcom::IUnknown* object)
{
    for (int i = 0; i < count(); ++i) {
        // Matches by pointer identity of the IUnknown subobject, not by id.
        if (static_cast<Vcom::IUnknown*>(d_->items[i].get()) == object)
            return i;
    }
    return -1;
}

Vcom::Signal<Vyk3dApp::IndexChange>* VImageList::indexChangedSignal()
{
    return &d_->indexChanged;
}

void VImageList::announceCurrent()
{
    Vyk3dApp::IImage* image = current();
    d_->currentImageChanged.emitSignal(image);
    emit currentChanged(d_->current);
    if (image && image->isCalibrated()) {
        // The calibration stays locked while its view is read; the view is freed right after the
        // emission, so receivers must not keep it.
        VykView* view = VLocked(image->calib())->view();
        emit currentViewChanged(view);
        vyk_view_free(view);
    }
}

void VImageList::emitIndexesFrom(int index)
{
    // Every item from index on gets a signal, including the one just inserted.
    for (int i = std::max(index, 0); i < count(); ++i)
        d_->indexChanged.emitSignal({ static_cast<Vcom::IUnknown*>(d_->items[i].get()), i });
}

void VImageList::setCurrent(int index)
{
    Vyk3dApp::IImage* before = current();
    // Compares images, not indexes: setting the index of the image that is already current
    // announces nothing.
    d_->current = index >= -1 && index < count() ? index : -1;
    if (current() != before)
        announceCurrent();
}

void VImageList::setSticky(int id)
{
    // An unknown id gives -1, which clears the pin; stickinessChanged goes out only on a real
    // change.
    const int index = indexOf(id);
    if (index == d_->sticky)
        return;
    d_->sticky = index;
    emit stickinessChanged(index);
}

void VImageList::subscribe(Vyk3dApp::IImage* image)
{
    // The object, texture-on, texture-off and detail mask signals all end in onMask.
    image->groupChangedSignal()->connect(this, &VImageList::onGroup);
    image->dataChangedSignal()->connect(this, &VImageList::onData);
    image->objectMaskChangedSignal()->connect(this, &VImageList::onMask);
    image->textureOnMaskChangedSignal()->connect(this, &VImageList::onMask);
    image->textureOffMaskChangedSignal()->connect(this, &VImageList::onMask);
    image->detailMaskChangedSignal()->connect(this, &VImageList::onMask);
    image->calibChangedSignal()->connect(this, &VImageList::onCalib);
}

void VImageList::unsubscribe(Vyk3dApp::IImage* image)
{
    // Each connection is undone from both sides: the image's signal forgets the list, and the list
    // forgets the signal.
    Vcom::SignalBase<>* lists[] = { image->groupChangedSignal(), image->dataChangedSignal(),
        image->objectMaskChangedSignal(), image->textureOnMaskChangedSignal(),
        image->textureOffMaskChangedSignal(), image->detailMaskChangedSignal(), image->calibChangedSignal() };
    for (Vcom::SignalBase<>* signal : lists) {
        signal->removeReceiver(this);
        removeSender(signal);
    }
}

void VImageList::insert(Vyk3dApp::IImage* image, int index)
{
    if (!image || std::find(d_->items.begin(), d_->items.end(), image) != d_->items.end())
        return;
    if (index < 0 || index > count())
        index = count();
    d_->items.insert(d_->items.begin() + index, Vcom::Ref<Vyk3dApp::IImage>::share(image));
    subscribe(image);
    emit itemAdded(index);
    // Inserting at the current index puts the new image in that slot and makes it current. With
    // current 2, inserting at 2 announces the new image, while inserting at 1 moves current to 3
    // and announces nothing.
    if (d_->current == -1)
        setCurrent(index);
    else if (index == d_->current)
        announceCurrent();
    else if (index < d_->current)
        ++d_->current;
    // The pinned image keeps its pin when an image arrives at its place.
    if (d_->sticky >= 0 && index <= d_->sticky)
        ++d_->sticky;
    emitIndexesFrom(index);
}

int VImageList::remove(Vyk3dApp::IImage* image)
{
    const auto found = std::find(d_->items.begin(), d_->items.end(), image);
    if (found == d_->items.end())
        return -1;
    const int position = static_cast<int>(found - d_->items.begin());
    // The list's reference goes once everyone has heard of the removal.
    const Vcom::Ref<Vyk3dApp::IImage> held = std::move(*found);
    d_->items.erase(found);
    unsubscribe(image);
    // The slot of a removed current image now holds the next image, so that one is announced. If
    // the removed image was last, null is announced first, and then the code below moves current
    // back to the new last image and announces it.
    if (position == d_->current)
        announceCurrent();
    else if (position < d_->current)
        --d_->current; // the same image, one place earlier: nothing to announce
    // A removed pinned image takes its pin with it.
    if (position == d_->sticky)
        d_->sticky = -1;
    else if (position < d_->sticky)
        --d_->sticky;
    if (d_->current >= count())
        setCurrent(d_->current - 1);
    if (d_->sticky >= count())
        d_->sticky = -1;
    // Index signals go out before itemRemoved.
    emitIndexesFrom(position);
    emit itemRemoved(position);
    return position;
}

void VImageList::clear()
{
    while (count() > 0)
        remove(d_->items.front().get());
    // Sets current to -1 and clears the pin without emitting stickinessChanged.
    setCurrent(-1);
    d_->sticky = -1;
    emit reseted();
}

void VImageList::move(int id, int newIndex)
{
    const int from = indexOf(id);
    if (from == -1 || from == newIndex || newIndex < 0 || newIndex > count())
        return;
    // Holds the image while it is out of the list.
    const Vcom::Ref<Vyk3dApp::IImage> image = d_->items[from];
    remove(image.get());
    // newIndex is a slot in the list before removal. For [A,B,C,D], moving B to 3 removes it to
    // give [A,C,D], inserts at 2 and ends as [A,C,B,D].
    if (from < newIndex)
        --newIndex;
    insert(image.get(), newIndex);
    setCurrent(newIndex);
}

void VImageList::onGroup(Vyk3dApp::ImageGroupChange change)
{
    // Relayed for any listed image; the data, mask and calib handlers below relay only for the
    // current one.
    emit groupChanged(change.id, change.groupName);
}

void VImageList::onData(Vyk3dApp::IImage* image)
{
    if (image == current())
        emit currentDataChanged(image->id());
}

void VImageList::onMask(Vyk3dApp::IImage* image)
{
    if (image == current())
        emit currentMaskChanged(image->id());
}

void VImageList::onCalib(Vyk3dApp::IImage* image)
{
    if (image == current())
        emit currentCalibChanged(image->id());
}
