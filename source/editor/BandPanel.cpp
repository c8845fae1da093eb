/*
 * Binds the band panel's three knobs and caption to one EQ band's parameters, or to no band.
 * showBandInPanel records the requested band and binds it. followPanelBand runs on display ticks
 * and rebinds when that band's type or on flag changes, but waits while a panel knob is dragged.
 * bindPanelToBand replaces the slider attachments, picks the gain or tilt parameter by type and
 * dims the knobs the type ignores. stepSelectedBand moves the canvas selection through the bands
 * that are on, in frequency order, wrapping at both ends.
 */
#include "BandPanel.h"

#include "BandColours.h"
#include "SabrelEditor.h"

#include <algorithm>

namespace
{
// Accent and caption colour used while the panel is bound to no band.
const juce::Colour noBandAccent { 0xff2a2d33 };
const juce::Colour noBandCaptionColour { 0xff6b7178 };
// Alpha applied to a knob whose parameter the band's type does not use.
constexpr float disabledKnobAlpha = 0.32f;

// Tilt counts as using gain because bindPanelToBand points the gain knob at the band's tilt
// parameter.
bool typeUsesGain (int type)
{
    return type == FilterType::bell || type == FilterType::lowShelf || type == FilterType::highShelf
           || type == FilterType::tilt;
}

bool typeUsesQ (int type)
{
    return type == FilterType::bell || type == FilterType::lowShelf || type == FilterType::highShelf
           || type == FilterType::notch;
}
} // namespace

// The type value indexes the table directly, so its order follows the numbering of FilterType; any
// out-of-range type gives an empty caption.
juce::String bandTypeCaption (int type)
{
    static const char* const captions[] { "BELL", "LOW SHELF", "HIGH SHELF", "LOW CUT", "HIGH CUT", "NOTCH", "TILT" };
    return type >= 0 && type < (int) std::size (captions) ? captions[type] : "";
}

bool bandFrequencyLess (const BandSnapshot& bands, int a, int b)
{
    return bands[(size_t) a].freq < bands[(size_t) b].freq;
}

// A stable sort keeps bands of equal frequency in index order, so stepping between them is
// repeatable.
void sortBandIndicesByFrequency (std::vector<int>& indices, const BandSnapshot& bands)
{
    std::stable_sort (indices.begin(), indices.end(), [&bands] (int a, int b) { return bandFrequencyLess (bands, a, b); });
}

void SabrelEditor::onCanvasBandSelected (int band) { showBandInPanel (band); }

void SabrelEditor::showBandInPanel (int n)
{
    // The unsigned cast turns a negative band into a huge value, so -1 and too-large indices both
    // fail one comparison and store -1.
    panelBand = (unsigned) n < (unsigned) eqBandCount ? n : -1;
    bindPanelToBand (n);
}

void SabrelEditor::followPanelBand (const BandSnapshot& bands)
{
    // An off band wants type -1. For example, with type 3 shown and the band switched off, -1
    // differs from 3 and the panel unbinds. panelBand is kept, so switching the band back on binds
    // it again.
    const bool inUse = panelBand >= 0 && bands[(size_t) panelBand].on;
    const int wanted = inUse ? bands[(size_t) panelBand].type : -1;

    // Rebinding in the middle of a drag on a panel knob would end the user's gesture on another
    // parameter than the one it began on, so the change waits for the release.
    if (wanted != panelShownType && ! isPanelKnobDragged())
        bindPanelToBand (inUse ? panelBand : -1);
}

bool SabrelEditor::isPanelKnobDragged() const
{
    for (const auto* knob : { &freqKnob, &gainKnob, &qKnob })
        if (knob->slider.getThumbBeingDragged() >= 0)
            return true;

    return false;
}

void SabrelEditor::bindPanelToBand (int n)
{
    for (juce::Component* c : { (juce::Component*) &freqKnob, (juce::Component*) &gainKnob, (juce::Component*) &qKnob,
                                 (juce::Component*) &bandCaption, (juce::Component*) &prevBandButton,
                                 (juce::Component*) &nextBandButton })
        c->setVisible (true);

    kov::Knob* const knobs[] { &freqKnob, &gainKnob, &qKnob };

    if ((unsigned) n < (unsigned) eqBandCount)
    {
        const int type = processor.snapshotBands()[(size_t) n].type;
        panelShownType = type;

        // The old attachments go before the new ones are made, so no slider is ever bound to two
        // parameters. KnobAttachment's destructor closes any drag still in progress.
        freqAttachment.reset();
        gainAttachment.reset();
        qAttachment.reset();

        const auto freqId = bandParamId (n, "freq");
        const auto gainId = bandParamId (n, type == FilterType::tilt ? "tilt" : "gain");
        const auto qId = bandParamId (n, "q");
        freqAttachment = std::make_unique<SliderAttachment> (processor.apvts, freqId, freqKnob.slider);
        gainAttachment = std::make_unique<SliderAttachment> (processor.apvts, gainId, gainKnob.slider);
        qAttachment = std::make_unique<SliderAttachment> (processor.apvts, qId, qKnob.slider);

        // These run after the attachments because KnobAttachment's constructor installs its own
        // text function. These replace it with one that appends the parameter's label.
        installKnobTextFunctions (freqKnob.slider, freqId);
        installKnobTextFunctions (gainKnob.slider, gainId);
        installKnobTextFunctions (qKnob.slider, qId);

        gainKnob.setCaption (type == FilterType::tilt ? "Tilt" : "Gain");

        setBandKnobEnabled (freqKnob, true);
        setBandKnobEnabled (gainKnob, typeUsesGain (type));
        setBandKnobEnabled (qKnob, typeUsesQ (type));

        const auto colour = bandColour (n);
        bandLookAndFeel.palette.accent = colour;
        for (auto* knob : knobs)
            knob->repaint();

        bandCaption.setColour (juce::Label::textColourId, colour);
        bandCaption.setText ("BAND " + juce::String (n + 1) + "    " + bandTypeCaption (type), juce::dontSendNotification);
    }
    else
    {
        panelShownType = -1;
        freqAttachment.reset();
        gainAttachment.reset();
        qAttachment.reset();

        for (auto* knob : knobs)
            setBandKnobEnabled (*knob, false);

        for (auto* knob : knobs)
        {
            auto& slider = knob->slider;
            // With no parameter attached, each knob is parked at mid-travel with blank text.
            slider.setValue (slider.proportionOfLengthToValue (0.5), juce::dontSendNotification);
            slider.textFromValueFunction = emptyKnobText;
            slider.updateText();
        }

        bandLookAndFeel.palette.accent = noBandAccent;
        for (auto* knob : knobs)
            knob->repaint();

        bandCaption.setColour (juce::Label::textColourId, noBandCaptionColour);
        bandCaption.setText ("NO BAND", juce::dontSendNotification);
        layoutContent();
    }

    content.repaint();
}

void SabrelEditor::setBandKnobEnabled (kov::Knob& knob, bool enabled)
{
    knob.slider.setEnabled (enabled);
    knob.setAlpha (enabled ? 1.0f : disabledKnobAlpha);
}

void SabrelEditor::installKnobTextFunctions (juce::Slider& slider, const juce::String& parameterId)
{
    auto* parameter = processor.apvts.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    slider.textFromValueFunction = [parameter] (double value) { return knobTextFromValue (*parameter, value); };
    slider.valueFromTextFunction = [parameter, &slider] (const juce::String& text) {
        return knobValueFromText (*parameter, text, slider.getValue());
    };
    slider.updateText();
}

juce::String SabrelEditor::knobTextFromValue (const juce::RangedAudioParameter& parameter, double value)
{
    // getText expects a normalised value, so the slider's value is converted first.
    const auto text = parameter.getText (parameter.convertTo0to1 ((float) value), 0);
    const auto label = parameter.getLabel();
    return label.isNotEmpty() ? text + " " + label : text;
}

juce::String SabrelEditor::emptyKnobText (double) { return {}; }

void SabrelEditor::stepSelectedBand (int step)
{
    // The snapshot is copied once, so the filtering and sorting below see the same band values.
    const auto snapshot = processor.snapshotBands();

    std::vector<int> list;
    for (int i = 0; i < eqBandCount; ++i)
        if (snapshot[(size_t) i].on)
            list.push_back (i);

    if (list.empty())
        return;

    sortBandIndicesByFrequency (list, snapshot);

    const int count = (int) list.size();
    const auto found = std::find (list.begin(), list.end(), curveCanvas.selectedBand);
    int target;
    // Adding count keeps the operand non-negative for a step of -1. With 4 bands, index 0 and step
    // -1 gives (0 + 4 - 1) % 4 = 3, the highest-frequency band. If the selection is not an active
    // band, stepping down starts at the top and stepping up at the bottom.
    if (found != list.end())
        target = list[(size_t) (((int) (found - list.begin()) + count + step) % count)];
    else
        target = step <= 0 ? list.back() : list.front();

    curveCanvas.selectBand (target);
}
