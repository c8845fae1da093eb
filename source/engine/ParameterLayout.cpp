/*
 * Builds the plugin's parameter layout and the helpers it relies on: band parameter ids, default
 * band frequencies, the slope table and the functions that turn values into display text.
 * buildParameterLayout adds 18 parameters for each of the 24 bands, then 7 global ones. Slope
 * choices are built from the slope table, so a stored slope index maps straight back to a dB/oct
 * value. Every parameter gets id version 1 and is created through the makeFinite builders.
 */
#include "ParameterLayout.h"

#include "FiniteParameters.h"

#include <cmath>

const SlopeTable& getSlopeTable()
{
    // A band's slope parameter stores an index into this table, so the order here is the order of
    // the Slope choices; the default index 1 means 12 dB/oct.
    static const SlopeTable table { 6, 12, 18, 24, 30, 36, 48, 72, 96 };
    return table;
}

juce::String bandParamId (int band, const juce::String& suffix)
{
    // The band is zero-based in the id, while the display names built below count from 1.
    return "b" + juce::String (band) + "_" + suffix;
}

float defaultBandFrequency (int band)
{
    const double lo = std::log (30.0);
    const double hi = std::log (16000.0);
    // Evenly spaced in log frequency, so band 0 gives exp(lo) = 30 Hz and band 23 gives exp(hi) =
    // 16000 Hz; band 11.5 would fall at about 693 Hz, the geometric mean.
    return (float) std::exp (lo + (hi - lo) * (double) band / 23.0);
}

juce::String frequencyToText (float v, int)
{
    // 1000 Hz shows as "1.00 k" and 12500 Hz as "12.5 k"; values below 1 kHz are rounded to whole
    // hertz.
    if (v >= 1000.0f)
        return juce::String (v / 1000.0f, v < 10000.0f ? 2 : 1) + " k";

    return juce::String (juce::roundToInt (v));
}

juce::String decibelsToText (float v, int)
{
    // Snapping tiny values to zero keeps -0.004 from showing as "-0.0".
    if (v > -0.005f && v < 0.005f)
        v = 0.0f;

    return juce::String (v, 1);
}

juce::String qToText (float v, int)
{
    return juce::String (v, 2);
}

juce::String thresholdToText (float v, int)
{
    // The wider snap here matches the coarser threshold display, so neither "+0.0" nor "-0.0"
    // appears; 6 shows as "+6.0".
    if (v > -0.05f && v < 0.05f)
        v = 0.0f;

    return (v > 0.0f ? "+" : "") + juce::String (v, 1);
}

juce::String millisecondsToText (float v, int)
{
    // 5 ms shows as "5.0", while 80 ms shows as "80".
    if (v < 10.0f)
        return juce::String (v, 1);

    return juce::String (juce::roundToInt (v));
}

juce::String ratioToText (float v, int)
{
    // The top of the ratio range reads "Inf"; the processor treats a ratio of 20 or more as 1e9.
    if (v >= 20.0f)
        return "Inf";

    return juce::String (v, 1) + ":1";
}

juce::String percentToText (float v, int)
{
    return juce::String (juce::roundToInt (v));
}

namespace
{
using StringFromValue = juce::String (*) (float, int);

// An interval of 0 gives a continuous range. A centre above 0 skews the range so that the centre
// sits at normalised 0.5; with the default centre of 0 the range stays linear.
juce::NormalisableRange<float> makeRange (float start, float end, float interval, float centre = 0.0f)
{
    juce::NormalisableRange<float> range (start, end, interval);
    if (centre > 0.0f)
        range.setSkewForCentre (centre);
    return range;
}

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, const juce::String& name,
                                                      juce::NormalisableRange<float> range, float defaultValue,
                                                      const juce::String& label, StringFromValue toText)
{
    auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (toText);
    // The label is added only when one is given, so ratio and Q stay unitless.
    if (label.isNotEmpty())
        attributes = attributes.withLabel (label);

    return makeFiniteFloat (juce::ParameterID { id, 1 }, name, range, defaultValue, attributes);
}

std::unique_ptr<juce::AudioParameterBool> makeBool (const juce::String& id, const juce::String& name, bool defaultValue)
{
    return makeFiniteBool (juce::ParameterID { id, 1 }, name, defaultValue);
}

std::unique_ptr<juce::AudioParameterChoice> makeChoice (const juce::String& id, const juce::String& name,
                                                        const juce::StringArray& choices, int defaultIndex)
{
    return makeFiniteChoice (juce::ParameterID { id, 1 }, name, choices, defaultIndex);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The processor clamps type to FilterType::tilt and channel to ChannelMode::right, so these
    // lists must keep those entries last.
    const juce::StringArray typeChoices { "Bell", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Tilt" };
    juce::StringArray slopeChoices;
    for (auto slope : getSlopeTable())
        slopeChoices.add (juce::String (slope) + " dB/oct");
    const juce::StringArray channelChoices { "Stereo", "Mid", "Side", "Left", "Right" };

    for (int band = 0; band < numBands; ++band)
    {
        const auto id = [band] (const char* suffix) { return bandParamId (band, suffix); };
        const auto name = [band] (const char* what) { return "Band " + juce::String (band + 1) + " " + what; };

        // The order of these 18 must match bandParamSuffixes, because the processor reads band
        // values by their position in each band's block of 18.
        layout.add (makeBool (id ("on"), name ("On"), false),
                    makeBool (id ("active"), name ("Active"), true),
                    makeBool (id ("solo"), name ("Solo"), false),
                    makeChoice (id ("type"), name ("Type"), typeChoices, 0),
                    makeFloat (id ("freq"), name ("Freq"), makeRange (10.0f, 30000.0f, 0.0f, 1000.0f),
                               defaultBandFrequency (band), "Hz", frequencyToText),
                    makeFloat (id ("gain"), name ("Gain"), makeRange (-30.0f, 30.0f, 0.01f), 0.0f, "dB", decibelsToText),
                    makeFloat (id ("q"), name ("Q"), makeRange (0.1f, 40.0f, 0.0f, 1.0f), 0.707f, {}, qToText),
                    makeChoice (id ("slope"), name ("Slope"), slopeChoices, 1),
                    makeBool (id ("dynon"), name ("Dynamic"), false),
                    makeFloat (id ("thresh"), name ("Threshold"), makeRange (-72.0f, 12.0f, 0.1f), -18.0f, "dB",
                               thresholdToText),
                    makeFloat (id ("atk"), name ("Attack"), makeRange (0.1f, 200.0f, 0.0f, 10.0f), 5.0f, "ms",
                               millisecondsToText),
                    makeFloat (id ("rel"), name ("Release"), makeRange (5.0f, 1000.0f, 0.0f, 120.0f), 80.0f, "ms",
                               millisecondsToText),
                    makeFloat (id ("ratio"), name ("Ratio"), makeRange (1.0f, 20.0f, 0.0f, 4.0f), 20.0f, {}, ratioToText),
                    makeFloat (id ("knee"), name ("Knee"), makeRange (0.0f, 24.0f, 0.1f), 6.0f, "dB", decibelsToText),
                    makeBool (id ("auto"), name ("Auto"), true),
                    makeChoice (id ("channel"), name ("Channel"), channelChoices, 0),
                    makeBool (id ("scext"), name ("Sidechain"), false),
                    makeFloat (id ("tilt"), name ("Tilt"), makeRange (-18.0f, 18.0f, 0.1f), 0.0f, "dB", decibelsToText));
    }

    // The globals come after all the bands, in the order of globalParamIds, for 24 × 18 + 7 = 439
    // parameters in all.
    layout.add (makeFloat ("input", "Input", makeRange (-24.0f, 24.0f, 0.01f), 0.0f, "dB", decibelsToText),
                makeFloat ("output", "Output", makeRange (-24.0f, 24.0f, 0.01f), 0.0f, "dB", decibelsToText),
                makeBool ("bypass", "Bypass", false),
                makeChoice ("phasemode", "Phase", { "Zero Latency", "Natural Phase", "Linear Phase" }, 0),
                makeChoice ("oversample", "Oversampling", { "Off", "2x", "4x" }, 0),
                makeFloat ("gainscale", "Gain Scale", makeRange (0.0f, 200.0f, 0.1f), 100.0f, "%", percentToText),
                makeBool ("autogain", "Auto Gain", false));

    return layout;
}
