// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/CarriedFormats.h"

#include "engine/ConverterSettings.h"
#include "engine/LibAv.h"
#include "engine/OutputFormat.h"

namespace clipvane {

namespace {

// A name that stands for "no encoder": keep the source's stream as it is.
const QString kCopy = QStringLiteral("copy");

// A result name made from the extension exactly as the output name is made: the base name
// followed by the box's text, with nothing added.
QString SampleResultName(const QString& extension) {
    return QStringLiteral("clip") + extension;
}

QString FirstWord(const QString& value) {
    return value.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
}

// The encoder FFmpeg's program picks for a codec name: an encoder of that name, or else
// the preferred encoder of the codec that the name describes.
const AVCodec* EncoderNamed(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    if (const AVCodec* encoder = Av().avcodec_find_encoder_by_name(utf8.constData()))
        return encoder;
    if (const AVCodecDescriptor* codec = Av().avcodec_descriptor_get_by_name(utf8.constData()))
        return Av().avcodec_find_encoder(codec->id);
    return nullptr;
}

QString CodecProblem(const QString& codec, const QString& encoderName, AVMediaType type) {
    const QString name = FirstWord(codec);
    if (name.isEmpty() || name == kCopy)
        return QString();
    const AVCodec* encoder = EncoderNamed(encoderName);
    if (encoder == nullptr)
        return QStringLiteral("Clipvane's FFmpeg has no encoder for \"%1\"").arg(name);
    if (encoder->type != type)
        return QStringLiteral("\"%1\" is not a %2 codec")
            .arg(name,
                 type == AVMEDIA_TYPE_VIDEO ? QStringLiteral("video") : QStringLiteral("sound"));
    // FFmpeg opens an experimental encoder only when told to accept experiments, which
    // no profile does.
    if ((encoder->capabilities & AV_CODEC_CAP_EXPERIMENTAL) != 0)
        return QStringLiteral("the encoder for \"%1\" in Clipvane's FFmpeg is experimental")
            .arg(name);
    return QString();
}

} // namespace

QString CarriedFormats::videoEncoderName(const QString& codec) {
    const AVCodec* encoder = EncoderNamed(VideoEncoderFor(FirstWord(codec), QString()));
    return encoder != nullptr && encoder->type == AVMEDIA_TYPE_VIDEO
               ? QString::fromUtf8(encoder->name)
               : QString();
}

QString CarriedFormats::audioEncoderName(const QString& codec) {
    const AVCodec* encoder = EncoderNamed(FirstWord(codec));
    return encoder != nullptr && encoder->type == AVMEDIA_TYPE_AUDIO
               ? QString::fromUtf8(encoder->name)
               : QString();
}

QString CarriedFormats::videoCodecProblem(const QString& codec) {
    return CodecProblem(codec, VideoEncoderFor(FirstWord(codec), QString()), AVMEDIA_TYPE_VIDEO);
}

QString CarriedFormats::audioCodecProblem(const QString& codec) {
    return CodecProblem(codec, FirstWord(codec), AVMEDIA_TYPE_AUDIO);
}

QString CarriedFormats::extensionProblem(const QString& extension) {
    const OutputFormat format =
        OutputFormat::forDestination(SampleResultName(extension), QString());
    return format.refusal;
}

QString CarriedFormats::muxerName(const QString& extension) {
    const OutputFormat format =
        OutputFormat::forDestination(SampleResultName(extension), QString());
    return format.refusal.isEmpty() ? format.muxer : QString();
}

} // namespace clipvane
