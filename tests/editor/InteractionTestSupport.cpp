/*
 * Helpers for the editor tests. ScopedSettingsHome points HOME, XDG_CONFIG_HOME and the update
 * address at a fresh temporary folder and seeds the settings file there. It must exist before a
 * processor is created, so that the processor reads the redirected paths, and its destructor
 * restores the environment. RecordingLauncher swaps in a browser launcher that only records
 * addresses. ParameterRecorder listens to every parameter and logs its events, which
 * oneGestureEach and balancedGestures judge as gestures. The canvas helpers size a CurveCanvas
 * like the editor's and feed it synthetic mouse events, whose effects reach parameters only
 * through the processor.
 */
#include "InteractionTestSupport.h"

#include "engine/ParameterLayout.h"
#include "update/UpdateChecker.h"

#include <unistd.h>

#include <cstdlib>

namespace interaction
{
namespace
{
// The variables each ScopedSettingsHome redirects and later restores.
const char* const redirected[] = { "HOME", "XDG_CONFIG_HOME", "SABREL_UPDATE_URL" };
}

ScopedSettingsHome::ScopedSettingsHome (const std::map<juce::String, juce::String>& extraKeys)
{
    for (auto* name : redirected)
    {
        auto* value = std::getenv (name);
        // An unset variable is kept as nullopt, so the destructor unsets it instead of leaving it
        // set to an empty string.
        saved[name] = value != nullptr ? std::optional<std::string> (value) : std::nullopt;
    }

    // A path never used before in this process, which holds what it could not save by path.
    home = juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getNonexistentChildFile ("sabrel-editor-home-" + juce::String (::getpid()) + "-"
                                             + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()),
                                         {}, false);
    // Created now so that HOME points at an existing folder.
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("SABREL_UPDATE_URL", "http://127.0.0.1:9/closed", 1);

    // Same options as the plugin's, at the location resolved under the new environment, so this is
    // the very file the processor will open. A last check of now means no check is due.
    juce::PropertiesFile file (settingsFile(), updateSettingsOptions());
    file.setValue (updatekeys::lastCheckMs, juce::String (juce::Time::currentTimeMillis()));

    // Extra keys are set after the default and may override it, as the test at 326 does with
    // lastCheckMs "0".
    for (const auto& [key, value] : extraKeys)
        file.setValue (key, value);

    // One save writes the default and the extra keys together.
    file.save();
}

ScopedSettingsHome::~ScopedSettingsHome()
{
    // The environment is restored before the folder is deleted.
    for (auto& [name, value] : saved)
    {
        if (value)
            ::setenv (name.c_str(), value->c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }

    home.deleteRecursively();
}

juce::File ScopedSettingsHome::settingsFile() const
{
    // The location is resolved from the current environment, so it names this home's file only
    // while this object is alive.
    return UserSettingsFiles::locationFor (updateSettingsOptions(), false);
}

juce::StringPairArray ScopedSettingsHome::storedSettings() const
{
    // A new PropertiesFile is read from disk on each call, so the result shows what was actually
    // saved, not what a running editor holds.
    juce::PropertiesFile file (settingsFile(), updateSettingsOptions());
    return file.getAllProperties();
}

RecordingLauncher::RecordingLauncher()
{
    // The recording launcher reports success for every address; the launcher it replaced is kept
    // for the destructor.
    previous = browser::replaceLauncher ([this] (const juce::String& address)
    {
        opened.push_back (address);
        return true;
    });
}

RecordingLauncher::~RecordingLauncher()
{
    // Restoring the previous launcher requires nested recorders to be destroyed in reverse order
    // of creation.
    browser::replaceLauncher (previous);
}

juce::MouseEvent sliderEvent (juce::Slider& slider, float dy, juce::ModifierKeys mods)
{
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    // The down position is the slider's centre and the current position is dy below it, so the
    // event reads as a vertical drag of dy from the centre, with one click.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre.translated (0.0f, dy),
                             mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &slider,
                             &slider, now, centre, now, 1, false);
}

ParameterRecorder::ParameterRecorder (SabrelProcessor& processor) : proc (processor)
{
    // The recorder listens to every parameter and must be destroyed before the processor, since
    // its destructor unregisters through it.
    for (auto* p : proc.getParameters())
        p->addListener (this);
}

ParameterRecorder::~ParameterRecorder()
{
    for (auto* p : proc.getParameters())
        p->removeListener (this);
}

int ParameterRecorder::count (const juce::String& parameterId, char what) const
{
    // An unknown id matches no events and counts 0.
    auto* p = proc.apvts.getParameter (parameterId);
    int n = 0;

    for (const auto& e : events)
        if (p != nullptr && e.parameterIndex == p->getParameterIndex() && e.what == what)
            ++n;

    return n;
}

int ParameterRecorder::countAll (char what) const
{
    int n = 0;

    for (const auto& e : events)
        if (e.what == what)
            ++n;

    return n;
}

std::map<std::string, std::string> ParameterRecorder::sequences() const
{
    const auto& parameters = proc.getParameters();
    std::map<std::string, std::string> result;

    // Builds one string per parameter id of its event letters in order, e.g. "bvve". Events for
    // parameters that are not ranged parameters are skipped.
    for (const auto& e : events)
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[e.parameterIndex]))
            result[p->getParameterID().toStdString()] += e.what;

    return result;
}

namespace
{
std::string describe (const std::map<std::string, std::string>& sequences)
{
    std::string text;

    for (const auto& [id, events] : sequences)
        text += " " + id + ":" + events;

    // " nothing" keeps failure messages readable when no event was recorded.
    return text.empty() ? " nothing" : text;
}
} // namespace

std::set<std::string> bandIds (int band, const std::vector<const char*>& suffixes)
{
    std::set<std::string> ids;

    for (auto* suffix : suffixes)
        ids.insert (bandParamId (band, suffix).toStdString());

    return ids;
}

::testing::AssertionResult oneGestureEach (const ParameterRecorder& recorder,
                                           const std::set<std::string>& ids, bool changed)
{
    // A sequence is one gesture when it starts with 'b', ends with 'e', and has only 'v' between.
    // For "bvve", the first non-'v' from index 1 is at 3, the last index, so it passes; "bvbe"
    // stops at 2 and fails. With changed, "be" fails for holding no change.
    const auto sequences = recorder.sequences();
    std::set<std::string> touched;

    for (const auto& [id, events] : sequences)
    {
        touched.insert (id);
        const bool oneGesture = events.size() >= 2 && events.front() == 'b' && events.back() == 'e'
                                && events.find_first_not_of ('v', 1) == events.size() - 1;

        if (! oneGesture || (changed && events.size() == 2))
            return ::testing::AssertionFailure() << id << " is not one gesture around its changes:"
                                                 << describe (sequences);
    }

    // The touched parameters must equal ids exactly: a missing or an extra parameter both fail.
    if (touched != ids)
        return ::testing::AssertionFailure() << "other parameters than expected were touched:"
                                             << describe (sequences);

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult balancedGestures (const ParameterRecorder& recorder)
{
    const auto sequences = recorder.sequences();

    for (const auto& [id, events] : sequences)
    {
        bool open = false;

        for (auto what : events)
        {
            // A 'v' fails outside a gesture. A 'b' fails when one is already open, and an 'e'
            // fails when none is.
            if (what == 'v' ? ! open : (what == 'b') == open)
                return ::testing::AssertionFailure() << id << " is unbalanced:" << describe (sequences);

            if (what != 'v')
                open = ! open;
        }

        if (open)
            return ::testing::AssertionFailure() << id << " was left open:" << describe (sequences);
    }

    return ::testing::AssertionSuccess();
}

void prepareCanvas (CurveCanvas& canvas, SabrelProcessor& processor)
{
    // The sample rate reaches the canvas and both models before setBands, so the bands are laid
    // out at the processor's rate.
    canvas.setSize (editorCanvasWidth, editorCanvasHeight);
    canvas.sampleRate = processor.sampleRate;
    canvas.staticModel.sampleRate = processor.sampleRate;
    canvas.dynamicModel.sampleRate = processor.sampleRate;
    canvas.setBands (processor.snapshotBands());
}

void paintCanvas (CurveCanvas& canvas)
{
    // Painting into an off-screen image runs the paint-time work, such as the overlay, without a
    // window.
    juce::Image image (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    canvas.paintEntireComponent (g, false);
}

juce::Point<float> handleOn (const CurveCanvas& canvas, int band)
{
    const auto& b = canvas.bands[(size_t) band];
    // The frequency is clamped to 20 to 20000 Hz, so a band beyond the axis still has its handle
    // at the edge.
    return { canvas.frequencyToX (juce::jlimit (20.0, 20000.0, b.freq)),
             canvas.dbToY (canvas.bandHandleLevel (band)) };
}

CanvasFixture::CanvasFixture()
{
    prepareCanvas (canvas, processor);
}

void CanvasFixture::setParam (int band, const char* suffix, float value)
{
    auto* p = processor.apvts.getParameter (bandParamId (band, suffix));
    // Plain values are converted to normalised and sent with host notification, like a host
    // change.
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void CanvasFixture::placeBand (int band, int type, float frequency, float gainDb)
{
    setParam (band, "type", (float) type);
    setParam (band, "freq", frequency);
    setParam (band, "gain", gainDb);
    setParam (band, "active", 1.0f);
    setParam (band, "on", 1.0f);
    // The canvas sees parameter changes only through a new snapshot, so placeBand syncs after
    // setting them.
    syncFromProcessor();
}

void CanvasFixture::syncFromProcessor()
{
    canvas.setBands (processor.snapshotBands());
}

float CanvasFixture::param (int band, const char* suffix) const
{
    return processor.apvts.getRawParameterValue (bandParamId (band, suffix))->load();
}

float CanvasFixture::normalised (int band, const char* suffix) const
{
    return processor.apvts.getParameter (bandParamId (band, suffix))->getValue();
}

juce::Point<float> CanvasFixture::handleOf (int band) const
{
    return handleOn (canvas, band);
}

juce::MouseEvent CanvasFixture::event (juce::Point<float> position, juce::ModifierKeys mods, int clicks) const
{
    // MouseEvent needs non-const components; the canvas is only named by the event here.
    auto* c = const_cast<CurveCanvas*> (&canvas);
    const auto now = juce::Time::getCurrentTime();
    // The down position equals the position, so each event looks like a fresh press at that point.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, c, c, now, position, now,
                             clicks, false);
}

void CanvasFixture::press (juce::Point<float> p, juce::ModifierKeys mods) { canvas.mouseDown (event (p, mods)); }
void CanvasFixture::drag (juce::Point<float> p, juce::ModifierKeys mods) { canvas.mouseDrag (event (p, mods)); }
void CanvasFixture::release (juce::Point<float> p) { canvas.mouseUp (event (p)); }
void CanvasFixture::move (juce::Point<float> p) { canvas.mouseMove (event (p)); }

void CanvasFixture::doubleClick (juce::Point<float> p)
{
    // A double click carries the left button and a click count of 2.
    canvas.mouseDoubleClick (event (p, juce::ModifierKeys::leftButtonModifier, 2));
}

void CanvasFixture::wheel (juce::Point<float> p, float deltaY, bool reversed)
{
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    details.isReversed = reversed;
    canvas.mouseWheelMove (event (p), details);
}

void CanvasFixture::showOverlay()
{
    paintCanvas (canvas);

    // A fatal assertion in this void helper returns only from the helper, so callers still
    // continue after a failure.
    if (canvas.selectedBand >= 0)
        ASSERT_TRUE (canvas.overlayVisible) << "the selected band's overlay was not drawn";
}
} // namespace interaction
