"""Numpy building blocks for the sound generator: noise, FFT filters,
envelopes, modal resonators, reverberation and file encoding."""
import os
import subprocess
import tempfile
import wave

import numpy as np

SR = 44100


def seconds(n):
    return int(round(n * SR))


def t_axis(n):
    return np.arange(n) / SR


def spectral_filter(x, shape_fn, circular=False):
    """Filters x by a magnitude response shape_fn(freqs).  Linear (zero padded)
    unless circular, which keeps a loop seamless."""
    n = len(x)
    pad = 0 if circular else min(n, SR)
    X = np.fft.rfft(x, n + pad)
    f = np.fft.rfftfreq(n + pad, 1 / SR)
    y = np.fft.irfft(X * shape_fn(f), n + pad)
    return y[:n]


def band_shape(lo, hi, soft=0.3):
    """Band-pass response with smooth (log-frequency) skirts."""
    def shape(f):
        f = np.maximum(f, 1.0)
        lf = np.log2(f)
        g = np.ones_like(f)
        if lo > 0:
            g *= 1 / (1 + np.exp(-(lf - np.log2(lo)) / soft))
        if hi > 0:
            g *= 1 / (1 + np.exp((lf - np.log2(hi)) / soft))
        return g
    return shape


def band(x, lo, hi, soft=0.3, circular=False):
    return spectral_filter(x, band_shape(lo, hi, soft), circular)


def noise(rng, n):
    return rng.standard_normal(n)


def env_ad(n, attack, decay, curve=1.0):
    """Linear attack in `attack` s, exponential decay with time constant `decay` s."""
    t = t_axis(n)
    a = np.clip(t / max(attack, 1e-5), 0, 1)
    d = np.exp(-np.maximum(t - attack, 0) / decay)
    return a * d ** curve


def modes(n, freqs, decays, amps, rng=None, jitter=0.0):
    """Sum of exponentially decaying sinusoids (a struck object)."""
    t = t_axis(n)
    out = np.zeros(n)
    for k, (f, d, a) in enumerate(zip(freqs, decays, amps)):
        if rng is not None and jitter:
            f = f * (1 + rng.uniform(-jitter, jitter))
        phase = 0.0 if rng is None else rng.uniform(0, 2 * np.pi)
        out += a * np.sin(2 * np.pi * f * t + phase) * np.exp(-t / d)
    return out


def place(dst, src, at, circular=False):
    """Adds src into dst starting at sample `at` (wrapping when circular)."""
    n = len(dst)
    if circular:
        idx = (at + np.arange(len(src))) % n
        np.add.at(dst, idx, src)
    else:
        end = min(n, at + len(src))
        if at < n:
            dst[at:end] += src[:end - at]
    return dst


def reverb(x, length=0.8, mix=0.25, rng=None, circular=False, brightness=4000):
    """Convolution with a decaying noise tail."""
    rng = rng or np.random.default_rng(99)
    n_ir = seconds(length)
    ir = rng.standard_normal(n_ir) * np.exp(-t_axis(n_ir) / (length / 5))
    ir = band(ir, 0, brightness)
    ir /= np.sqrt(np.sum(ir ** 2)) + 1e-12
    if circular:
        n = len(x)
        h = np.zeros(n)
        h[:n_ir] = ir
        wet = np.fft.irfft(np.fft.rfft(x) * np.fft.rfft(h), n)
    else:
        m = len(x) + n_ir
        wet = np.fft.irfft(np.fft.rfft(x, m) * np.fft.rfft(ir, m), m)[:len(x)]
    return x + mix * wet


def periodic_lfo(n, cycles, rng, harmonics=3):
    """Smooth random modulation with a whole number of cycles over n samples,
    so a loop built with it joins without a seam.  Range about -1..1."""
    t = np.arange(n) / n
    out = np.zeros(n)
    for h in range(1, harmonics + 1):
        out += np.sin(2 * np.pi * cycles * h * t + rng.uniform(0, 2 * np.pi)) / h
    return out / np.max(np.abs(out))


def normalize(x, peak_db=-3.0):
    p = np.max(np.abs(x))
    if p <= 0:
        return x
    return x / p * 10 ** (peak_db / 20)


def fade_edges(x, fade_in=0.002, fade_out=0.02):
    n = len(x)
    a, b = seconds(fade_in), seconds(fade_out)
    y = x.copy()
    if a:
        y[:a] *= np.linspace(0, 1, a)
    if b:
        y[n - b:] *= np.linspace(1, 0, b)
    return y


def write_wav(path, x):
    pcm = np.clip(np.round(x * 32767), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(pcm.tobytes())


def encode(path, x, serial=1, quality=4):
    """Writes x as .ogg (oggenc) or .mp3 (lame) with byte-identical output on
    every run: fixed stream serial, no tags."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "in.wav")
        write_wav(wav, x)
        if path.endswith(".ogg"):
            cmd = ["oggenc", "--quiet", "--serial", str(serial), "-q", str(quality), "-o", path, wav]
        elif path.endswith(".mp3"):
            cmd = ["lame", "--quiet", "--noreplaygain", "-m", "m", "-b", "96", wav, path]
        else:
            raise ValueError(path)
        subprocess.run(cmd, check=True)
