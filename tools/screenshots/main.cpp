// Draws every registered contact sheet into a folder of PNG files:
//   sorvanta_screenshots [output folder] [sheet name ...]
// Without names, all sheets are drawn. Runs under xvfb-run (make screenshots does that).

#include "ContactSheet.h"
#include "support/WindowManagerAtoms.h"

#include <iostream>
#include <stdexcept>

namespace
{
void writePicture (const juce::File& file, const juce::Image& image)
{
    // Deleting first matters because a JUCE FileOutputStream writes at the end of an existing
    // file, which would leave old bytes ahead of the new PNG.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;

    // An invalid image, a stream that did not open, or a failed encode each throw. main catches
    // the exception and counts that sheet as failed.
    if (! image.isValid() || ! stream.openedOk() || ! png.writeImageToStream (image, stream))
        throw std::runtime_error ("cannot write " + file.getFileName().toStdString());

    std::cout << file.getFullPathName() << "\n";
}
} // namespace

int main (int argc, char* argv[])
{
    test_support::createWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // A relative path is resolved from the working directory. With no arguments, the output goes
    // to out/screenshots.
    const auto outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "out/screenshots");
    juce::StringArray wanted;
    for (int i = 2; i < argc; ++i)
        wanted.add (argv[i]);

    // Failing to make the folder ends the run before any sheet is built.
    if (! outputFolder.createDirectory())
    {
        std::cerr << "cannot create " << outputFolder.getFullPathName() << "\n";
        return 1;
    }

    int failures = 0;

    for (const auto& sheet : screenshots::registeredSheets())
    {
        // With no names given, every sheet is drawn; otherwise only sheets whose names were
        // listed.
        if (! wanted.isEmpty() && ! wanted.contains (sheet.name))
            continue;

        // The try covers one sheet at a time, so a throwing sheet is reported and the remaining
        // sheets still run.
        try
        {
            screenshots::ContactSheet contactSheet (sheet.name);
            sheet.build (contactSheet);

            // A sheet that added no cells counts as a failure instead of producing an empty PNG.
            if (contactSheet.numCells() == 0)
                throw std::runtime_error ("the sheet has no pictures");

            writePicture (outputFolder.getChildFile (sheet.name + ".png"), contactSheet.render());

            // Separate pictures are written only after the contact sheet succeeds, into the same
            // folder and named by their own names.
            for (const auto& picture : contactSheet.getSeparatePictures())
                writePicture (outputFolder.getChildFile (picture.name + ".png"), picture.image);
        }
        catch (const std::exception& e)
        {
            std::cerr << sheet.name << ": " << e.what() << "\n";
            ++failures;
        }
    }

    // Exits with 1 if any sheet failed, even when the others were written.
    return failures == 0 ? 0 : 1;
}
