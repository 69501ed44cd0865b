// The document's own code may call the setters.
void VDocument::entry(Vyk3dApp::IImage* image)
{
    image->setUseForVoxel(false);
}
