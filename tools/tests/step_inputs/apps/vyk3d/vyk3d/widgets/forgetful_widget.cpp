// Calls a widget must not make: each line marked as caught below is reported.
void Widget::toggle(Vyk3dApp::IImage* image, VDocument* doc, VDocument& document)
{
    image->setUseForVoxel(false); // caught
    image
        ->setUseForTexture(true); // caught
    image-> // caught
        setUseForTexture(false);
    auto setter = &Vyk3dApp::IImage::setUseForVoxel; // caught
    connect(action, &QAction::toggled, this, &VManualCalibTool::enableManual);
    doc->scene()->setActiveGroup(name); // caught
    doc->setActiveGroup(QStringLiteral("first"));
    document.setVertices(400);
    d->document->setMarkerMode(image, true);
    doc->imageList()->at(0)->setUseForVoxel(true); // caught
    dynamic_cast<Vcom::ITree*>(image)->setParent(dynamic_cast<Vcom::ITree*>(group)); // caught
    transform->setMatrix(&m); // caught
    image->setCalibration(record); // caught
    image->setGroupName(QStringLiteral("second")); // caught
    VLocked(image->calib())->setCamera(record); // caught
    image->setMarkerMode(true); // caught
    fresh->setCalibration(record); // not in the document yet
    // image->setUseForVoxel(false) in a comment is no call
    label->setText("image->setUseForVoxel(false)");
    setParent(view);
    docks->setParent(window, docks->windowFlags());
    image->setCameraName(name);
}
