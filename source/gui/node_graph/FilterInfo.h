#pragma once

namespace ombrel::node_graph::gui
{
/**
    The second-order filter of one equaliser node, as the display draws it. update() takes the
    same designs the side-chain equaliser runs (and holds frequencies where the equaliser holds
    them), so the drawn curve is what the detector hears. Before a sample rate is known the
    filter is flat.
*/
struct FilterInfo
{
    double a0 = 1.0, a1 = 0.0, a2 = 0.0; ///< denominator; after update() a1 and a2 are divided by a0
    double b0 = 1.0, b1 = 0.0, b2 = 0.0; ///< numerator; after update() divided by a0
    double sampleRate = 0.0;             ///< Hz
    int type = 2;                        ///< 0 LP, 1 LO SHELF, 2 PEAK, 3 HI SHELF, 4 HP
    double frequency = 1000.0;           ///< Hz
    double quality = 0.707;
    double gain = 0.0; ///< dB

    void update();

    /** The magnitude response in dB at a frequency in Hz, never below -200 dB. */
    double magnitudeDb (double frequencyHz) const noexcept;
};
} // namespace ombrel::node_graph::gui
