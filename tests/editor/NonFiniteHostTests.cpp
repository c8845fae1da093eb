// A host that hands the parameters NaN and infinity, seen from the editor: its bindings, its
// value boxes and what the host is told.

#include "EditorTestFixture.h"

#include "support/TestDisplay.h"
#include "support/Watchdog.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// The host's side of the VST3 wrapper: it listens to the processor and keeps its own copy of
// every parameter. Like the wrapper, it hears nothing of the values it hands over itself (those
// notices are the framework's echo of the host's own call), so whatever it hears is what the
// module tells it.
class FakeHost : private juce::AudioProcessorListener
{
public:
    explicit FakeHost (SabrelProcessor& p) : processor (p) { processor.addListener (this); }
    ~FakeHost() override { processor.removeListener (this); }

    // From any thread, as the host's audio and UI threads do.
    void hand (juce::AudioProcessorParameter& parameter, float normalised)
    {
        handing = true;
        parameter.setValueNotifyingHost (normalised);
        handing = false;
        const std::lock_guard<std::mutex> guard (lock);
        copy[parameter.getParameterIndex()] = normalised;
    }

    float copyOf (int index)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return copy.count (index) > 0 ? copy[index] : -1.0f;
    }

    std::atomic<int> told { 0 }, toldNonFinite { 0 }, toldOutsideAGesture { 0 }, gesturesBegun { 0 }, gesturesEnded { 0 };

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (handing)
            return;

        ++told;
        if (! std::isfinite (value))
            ++toldNonFinite;
        if (gesturesBegun.load() == gesturesEnded.load())
            ++toldOutsideAGesture;

        const std::lock_guard<std::mutex> guard (lock);
        copy[index] = value;
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gesturesBegun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gesturesEnded; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    static thread_local bool handing;
    SabrelProcessor& processor;
    std::mutex lock;
    std::map<int, float> copy;
};

thread_local bool FakeHost::handing = false;

// Every value a slider took, so that a non-finite one handed to it shows.
struct SliderValues : juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider* s) override { values.push_back (s->getValue()); }
    std::vector<double> values;
};

struct BoundKnob
{
    const char* id;
    kov::Knob SabrelEditor::*knob;
};

// The knobs bound to parameters while band 2 is in the panel.
const BoundKnob boundKnobs[] {
    { "input", &SabrelEditor::inputKnob }, { "output", &SabrelEditor::outputKnob }, { "gainscale", &SabrelEditor::scaleKnob },
    { "b2_freq", &SabrelEditor::freqKnob }, { "b2_gain", &SabrelEditor::gainKnob }, { "b2_q", &SabrelEditor::qKnob },
};

class NonFiniteFromTheHost : public EditorTest
{
protected:
    SabrelEditor& openWithBandTwo()
    {
        useBand (2, FilterType::bell, 1000.0f, 3.0f);
        auto& e = openEditor();
        e.curveCanvas.selectBand (2);
        return e;
    }

    // The editor's periodic work, as its display refresh runs it, and what was posted meanwhile
    // (at most `messages` each time: a host thread may post for as long as it runs).
    void refresh (SabrelEditor& e, int ticks, int messages = 10000)
    {
        for (int i = 0; i < ticks; ++i)
        {
            e.onDisplayRefresh (nowMs += 40.0);
            deliverPostedMessages (messages);
        }
    }

    juce::AudioProcessorParameter& parameter (const juce::String& id) { return *processor->apvts.getParameter (id); }

    double nowMs = 1000.0;
};
} // namespace

// A host thread hands every bound parameter a non-finite value and then a finite one, block
// after block, while the message thread runs the bindings and tells the host what it must
// know. No widget and no host is ever handed a non-finite value, everything the host is told
// comes inside a gesture, and at the end the host's newest value stands everywhere.
TEST_F (NonFiniteFromTheHost, AHostHandingOverNaNEveryBlockReachesNoWidgetAndNoHost)
{
    auto& e = openWithBandTwo();
    FakeHost host (*processor);

    std::vector<juce::AudioProcessorParameter*> handed;
    std::map<kov::Knob*, SliderValues> taken;
    for (const auto& k : boundKnobs)
    {
        handed.push_back (&parameter (k.id));
        (e.*(k.knob)).slider.addListener (&taken[&(e.*(k.knob))]);
    }
    for (const char* id : { "bypass", "autogain", "phasemode", "b2_type" })
        handed.push_back (&parameter (id));

    // Both threads go on until each has done its share: the host hands over this many blocks
    // and the editor refreshes this often meanwhile.
    constexpr int blocks = 3000, refreshes = 300;
    std::atomic<int> refreshed { 0 };
    int nonFiniteReads = 0;
    std::atomic<bool> hostDone { false };
    std::map<juce::AudioProcessorParameter*, float> newest;

    std::thread hostThread ([&] {
        juce::Random random (27);
        const float bad[] { notANumber, infinity, -infinity };
        for (int block = 0; block < blocks || refreshed.load() < refreshes; ++block)
        {
            for (auto* p : handed)
            {
                host.hand (*p, bad[block % 3]);
                host.hand (*p, newest[p] = random.nextFloat());
            }

            // A block's time, as a host's audio thread takes it: the framework's message queue
            // delivers everything posted until it finds itself empty.
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
        hostDone = true;
    });

    {
        const watchdog::ScopeLimit limit ("the message thread while the host hands over NaN");
        while (! hostDone.load())
        {
            refresh (e, 1, 20);
            ++refreshed;

            // As a binding reads the parameter when it is told of a change.
            for (int read = 0; read < 1000; ++read)
                for (auto* p : handed)
                    if (! std::isfinite (p->getValue()))
                        ++nonFiniteReads;
        }
        hostThread.join();
        refresh (e, 5);
    }

    EXPECT_EQ (nonFiniteReads, 0);
    EXPECT_EQ (host.toldNonFinite.load(), 0) << "of " << host.told.load() << " values told";
    EXPECT_EQ (host.toldOutsideAGesture.load(), 0);
    EXPECT_EQ (host.gesturesBegun.load(), host.gesturesEnded.load());

    for (auto& [knob, values] : taken)
    {
        knob->slider.removeListener (&values);
        for (const auto v : values.values)
            ASSERT_TRUE (std::isfinite (v)) << knob->getName() << " was handed " << v;
    }

    for (auto* p : handed)
    {
        SCOPED_TRACE (p->getName (100));
        // The value as the parameter takes it (a choice or a switch rounds it).
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const float stored = ranged->convertTo0to1 (ranged->convertFrom0to1 (newest[p]));
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (p->getValue()), ranged->convertFrom0to1 (stored));
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (host.copyOf (p->getParameterIndex())), ranged->convertFrom0to1 (stored));
    }

    for (const auto& k : boundKnobs)
        EXPECT_NEAR ((e.*(k.knob)).slider.getValue(), processor->rawParamValue (k.id), 1e-3) << k.id;
    EXPECT_EQ (e.bypassButton.getToggleState(), processor->rawParamValue ("bypass") >= 0.5f);
    EXPECT_EQ (e.autoGainButton.getToggleState(), processor->rawParamValue ("autogain") >= 0.5f);
}

// The host's copy of a parameter that was handed NaN is told the value kept, on the editor's
// refresh; not while the user holds a gesture on it, and once the gesture ends.
TEST_F (NonFiniteFromTheHost, TheHostIsToldTheValueKeptOnTheEditorsRefreshOutsideTheUsersGesture)
{
    auto& e = openWithBandTwo();
    FakeHost host (*processor);
    auto& output = parameter ("output");
    host.hand (output, 0.25f);

    for (const float bad : { notANumber, infinity, -infinity })
    {
        for (const bool userHolds : { false, true })
        {
            SCOPED_TRACE (juce::String (bad) + (userHolds ? ", the user holds a gesture" : ""));
            host.hand (output, bad);
            EXPECT_EQ (output.getValue(), 0.25f);
            EXPECT_FALSE (std::isfinite (host.copyOf (output.getParameterIndex())));

            if (userHolds)
                output.beginChangeGesture();

            const int toldBefore = host.told.load();
            refresh (e, 3);

            if (userHolds)
            {
                EXPECT_EQ (host.told.load(), toldBefore) << "told while the user holds a gesture";
                output.endChangeGesture();
                refresh (e, 1);
            }

            EXPECT_EQ (host.copyOf (output.getParameterIndex()), 0.25f);
            EXPECT_EQ (host.told.load(), toldBefore + 1) << "told once";
        }
    }
}

// The user types NaN or an infinity into a knob's value box: it is refused as text that does not
// stand for a value, so the parameter, the host and the knob stay as they were. A number typed
// there still goes through.
TEST_F (NonFiniteFromTheHost, NaNOrInfinityTypedIntoAValueBoxIsRefused)
{
    auto& e = openWithBandTwo();
    FakeHost host (*processor);

    const struct { const char* text; bool changes; } typed[] {
        { "nan", false }, { "inf", false }, { "-inf", false }, { "NaN dB", false }, { "  +Inf", false }, { "1e39", false },
        { "0.5", true },
    };

    for (const auto& k : boundKnobs)
    {
        auto& slider = (e.*(k.knob)).slider;
        auto* box = [&slider]() -> juce::Label* {
            for (auto* child : slider.getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    return label;
            return nullptr;
        }();
        ASSERT_NE (box, nullptr) << k.id;

        for (const auto& t : typed)
        {
            SCOPED_TRACE (juce::String (k.id) + " <- \"" + t.text + "\"");
            auto& p = parameter (k.id);
            host.hand (p, 0.75f);
            const float before = p.getValue();
            const auto shownBefore = box->getText();
            const int toldBefore = host.told.load();

            box->showEditor();
            auto* entry = box->getCurrentTextEditor();
            ASSERT_NE (entry, nullptr);
            entry->setText (t.text);
            entry->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            refresh (e, 2);

            EXPECT_EQ (host.toldNonFinite.load(), 0);
            if (t.changes)
            {
                EXPECT_NE (p.getValue(), before);
                continue;
            }

            EXPECT_EQ (p.getValue(), before);
            EXPECT_EQ (host.told.load(), toldBefore);
            EXPECT_NEAR (slider.getValue(), processor->rawParamValue (k.id), 1e-3);
            EXPECT_EQ (box->getText(), shownBefore);
        }
    }
}

// A host hands a bound parameter one NaN or infinity, through the controller (on the message
// thread) or the processor's parameter changes (on the audio thread), and nothing more. The
// parameter keeps a finite value; every widget, and the host, end on it; no widget is ever
// handed a non-finite value, and the message thread goes quiet.
TEST_F (EditorTest, ANonFiniteValueFromTheHostLeavesEveryListenerOnTheValueKept)
{
    const struct { const char* id; kov::Knob SabrelEditor::*knob; juce::TextButton SabrelEditor::*button; } bound[] {
        { "input", &SabrelEditor::inputKnob, nullptr },
        { "output", &SabrelEditor::outputKnob, nullptr },
        { "gainscale", &SabrelEditor::scaleKnob, nullptr },
        { "b2_freq", &SabrelEditor::freqKnob, nullptr },
        { "b2_gain", &SabrelEditor::gainKnob, nullptr },
        { "b2_q", &SabrelEditor::qKnob, nullptr },
        { "bypass", nullptr, &SabrelEditor::bypassButton },
        { "autogain", nullptr, &SabrelEditor::autoGainButton },
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    for (const auto& b : bound)
    {
        for (const float bad : { nan, inf })
        {
            for (const bool audioThread : { false, true })
            {
                SCOPED_TRACE (juce::String (b.id) + " = " + juce::String (bad) + (audioThread ? ", audio thread" : ", message thread"));
                editor.reset();
                processor = std::make_unique<SabrelProcessor>();
                useBand (2, FilterType::bell, 1000.0f, 3.0f);
                setParameter (b.id, b.button != nullptr ? 1.0f : 0.5f * (processor->apvts.getParameterRange (b.id).start
                                                                          + processor->apvts.getParameterRange (b.id).end));
                auto& e = openEditor();
                e.curveCanvas.selectBand (2);
                auto* parameter = processor->apvts.getParameter (b.id);
                FakeHost host (*processor);
                SliderValues taken;
                if (b.knob != nullptr)
                    (e.*(b.knob)).slider.addListener (&taken);

                {
                    const watchdog::ScopeLimit limit ("the message thread after a non-finite value");
                    const auto hand = [parameter, bad] { parameter->setValueNotifyingHost (bad); };
                    if (audioThread)
                        std::thread (hand).join();
                    else
                        hand();

                    // The editor's refresh tells the host the value kept.
                    double now = 1000.0;
                    for (int tick = 0; tick < 4; ++tick)
                    {
                        e.onDisplayRefresh (now += 40.0);
                        pumpMessagesFor (40);
                    }
                    EXPECT_LT (deliverPostedMessages (5000), 5000) << "the message thread never goes quiet";
                }

                const float kept = parameter->getValue();
                ASSERT_TRUE (std::isfinite (kept));
                EXPECT_EQ (host.copyOf (parameter->getParameterIndex()), kept) << "the host's last word";

                if (b.knob != nullptr)
                {
                    auto& slider = (e.*(b.knob)).slider;
                    slider.removeListener (&taken);
                    EXPECT_NEAR (slider.getValue(), parameter->convertFrom0to1 (kept), 1e-3);
                    for (const auto v : taken.values)
                        EXPECT_TRUE (std::isfinite (v)) << "the slider was handed " << v;
                }
                else
                {
                    EXPECT_EQ ((e.*(b.button)).getToggleState(), kept >= 0.5f);
                }
            }
        }
    }
}
