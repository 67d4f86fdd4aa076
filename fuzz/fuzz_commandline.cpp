// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line text and the argument vector from arbitrary settings: the custom boxes,
// the stored settings and the paths of files all reach them. The input is one setting a
// line, "Name=value" (a value's "\n" stands for a line break), the flags DeInterlace,
// SameQuality and OverWrite alone on a line, and Transcoder=path for the transcoder.

#include "FuzzCheck.h"

#include "engine/ConverterSettings.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <utility>
#include <vector>

using namespace clipvane;

namespace {

struct Input {
    ConverterSettings settings;
    bool overWrite = false;
    QString transcoder = QStringLiteral("/run/user/1000/clipvane/ffmpeg.exe");
};

// The text settings with their old switches, in the order the switches are written.
std::vector<std::pair<const char*, QString ConverterSettings::*>> TextSwitches() {
    using S = ConverterSettings;
    return {{"-b ", &S::VideoBitrate},
            {"-r ", &S::VideoFrameRate},
            {"-s ", &S::VideoSize},
            {"-vcodec ", &S::VideoCodec},
            {"-vtag ", &S::VideoFourCCTag},
            {"-aspect ", &S::VideoAspectRatio},
            {"-bt ", &S::VideoBitrateTolerance},
            {"-f ", &S::ForceFormat},
            {"-target ", &S::TargetFormat},
            {"-bufsize ", &S::RateControlBuffer},
            {"-g ", &S::GroupOfPictureSize},
            {"-qscale ", &S::VideoQuantiserScale},
            {"-maxrate ", &S::MaxVideoBitrate},
            {"-acodec ", &S::AudioCodec},
            {"-atag ", &S::AudioFourCCTag},
            {"-ab ", &S::AudioBitrate},
            {"-ar ", &S::AudioSamples},
            {"-ac ", &S::AudioChannels}};
}

QString* Field(Input& input, const QByteArray& name) {
    using S = ConverterSettings;
    static const std::vector<std::pair<const char*, QString S::*>> fields = [] {
        std::vector<std::pair<const char*, QString S::*>> all{{"SourceFile", &S::SourceFile},
                                                              {"DestFile", &S::DestFile}};
        const char* names[] = {"VideoBitrate",
                               "VideoFrameRate",
                               "VideoSize",
                               "VideoCodec",
                               "VideoFourCCTag",
                               "VideoAspectRatio",
                               "VideoBitrateTolerance",
                               "ForceFormat",
                               "TargetFormat",
                               "RateControlBuffer",
                               "GroupOfPictureSize",
                               "VideoQuantiserScale",
                               "MaxVideoBitrate",
                               "AudioCodec",
                               "AudioFourCCTag",
                               "AudioBitrate",
                               "AudioSamples",
                               "AudioChannels"};
        const auto switches = TextSwitches();
        for (size_t i = 0; i < switches.size(); ++i)
            all.emplace_back(names[i], switches[i].second);
        return all;
    }();
    if (name == "Transcoder")
        return &input.transcoder;
    for (const auto& [fieldName, member] : fields)
        if (name == fieldName)
            return &(input.settings.*member);
    return nullptr;
}

Input Parse(const QByteArray& bytes) {
    Input input;
    for (const QByteArray& line : bytes.split('\n')) {
        if (line == "DeInterlace")
            input.settings.DeInterlace = true;
        else if (line == "SameQuality")
            input.settings.SameQuality = true;
        else if (line == "OverWrite")
            input.overWrite = true;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        if (QString* field = Field(input, line.left(equals))) {
            QByteArray value = line.mid(equals + 1);
            value.replace("\\n", "\n");
            *field = QString::fromUtf8(value);
        }
    }
    return input;
}

bool IsGif(const QString& dest) {
    return dest.right(3).toLower() == QLatin1String("gif");
}

void CheckCommandLine(const Input& in) {
    const ConverterSettings& s = in.settings;
    const QString line = BuildCommandLine(s, in.overWrite, in.transcoder);

    QString switches = in.overWrite ? QStringLiteral("-y ") : QString();
    const auto switchList = TextSwitches();
    for (size_t i = 0; i < switchList.size(); ++i) {
        // The two flags stand between the maximum rate and the audio codec.
        if (switchList[i].second == &ConverterSettings::AudioCodec) {
            if (s.DeInterlace)
                switches += QLatin1String("-deinterlace ");
            if (s.SameQuality)
                switches += QLatin1String("-sameq ");
        }
        const QString& value = s.*(switchList[i].second);
        if (!value.isEmpty())
            switches += QLatin1String(switchList[i].first) + value + QLatin1Char(' ');
    }
    QString expected =
        in.transcoder + QLatin1String(" -i \"") + s.SourceFile + QLatin1String("\" ") + switches;
    if (IsGif(s.DestFile))
        expected += QLatin1String(" -pix_fmt rgb24  -loop_output 0  -r 2 ");
    expected += QLatin1Char('"') + s.DestFile + QLatin1Char('"');
    FUZZ_CHECK_EQ(line, expected);
}

bool IsPlainNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    return number.match(text).hasMatch();
}

void CheckArguments(const Input& in) {
    const ConverterSettings& s = in.settings;
    const QStringList args = BuildTranscoderArguments(s, in.overWrite);
    const QString source =
        s.SourceFile.isEmpty() ? QString() : QFileInfo(s.SourceFile).absoluteFilePath();
    const QString dest =
        s.DestFile.isEmpty() ? QString() : QFileInfo(s.DestFile).absoluteFilePath();

    // The paths are one argument each, absolute, so never read as an option or a protocol,
    // and they stand where FFmpeg takes its input and its output.
    FUZZ_CHECK(args.size() >= 5);
    FUZZ_CHECK_EQ(args.mid(0, 3), (QStringList{"-nostdin", "-hide_banner", "-i"}));
    // An ordinary name is made absolute as QFileInfo makes it. A name that QFileInfo
    // leaves alone (one holding a NUL, which the process receives cut at the NUL, or one
    // starting with ":", a resource name to Qt) is kept whole behind the current folder.
    const auto ordinary = [](const QString& path) {
        return !path.contains(QChar(0)) && !path.startsWith(QLatin1Char(':'));
    };
    if (ordinary(s.SourceFile))
        FUZZ_CHECK_EQ(args[3], source);
    else
        FUZZ_CHECK(args[3].endsWith(s.SourceFile));
    if (ordinary(s.DestFile))
        FUZZ_CHECK_EQ(args.last(), dest);
    else
        FUZZ_CHECK(args.last().endsWith(s.DestFile));
    FUZZ_CHECK(args[3].isEmpty() == s.SourceFile.isEmpty());
    FUZZ_CHECK(args.last().isEmpty() == s.DestFile.isEmpty());
    FUZZ_CHECK(args[3].isEmpty() || args[3].startsWith(QLatin1Char('/')));
    FUZZ_CHECK(args.last().isEmpty() || args.last().startsWith(QLatin1Char('/')));

    // A filter graph, when there is one, is the last option before the destination.
    const bool gif = IsGif(s.DestFile);
    const bool filtered = gif || s.DeInterlace;
    const QStringList middle = args.mid(4, args.size() - 5);
    const QStringList words = filtered ? middle.mid(0, middle.size() - 1) : middle;
    if (filtered)
        FUZZ_CHECK(middle.size() >= 2 && middle[middle.size() - 2] == QLatin1String("-vf"));

    // Every other argument between the paths is a switch or one word of a value: values
    // are split at blanks as the command line splits them, and no word is empty.
    for (const QString& word : words) {
        FUZZ_CHECK(!word.isEmpty());
        FUZZ_CHECK(!word.contains(QLatin1Char(' ')));
    }
    if (in.overWrite)
        FUZZ_CHECK(!middle.isEmpty() && middle.first() == QLatin1String("-y"));

    // The filter graph is built from fixed pieces only; a frame size reaches it only when
    // it cannot change the graph's structure.
    if (filtered) {
        static const QRegularExpression scale(QStringLiteral("^scale=s=[0-9A-Za-z]+$"));
        const QStringList pieces = middle.last().split(QLatin1Char(','));
        for (const QString& piece : pieces) {
            const bool known =
                piece == QLatin1String("yadif") || piece == QLatin1String("fps=2") ||
                piece == QLatin1String("split[pictures][forpalette];[forpalette]palettegen["
                                       "palette];[pictures][palette]paletteuse") ||
                scale.match(piece).hasMatch();
            if (!known)
                fuzz::Fail("known filter piece", __FILE__, __LINE__, fuzz::Shown(piece));
        }
        FUZZ_CHECK(s.DeInterlace == pieces.contains(QStringLiteral("yadif")));
        if (gif && !s.VideoSize.isEmpty() &&
            scale.match(QStringLiteral("scale=s=") + s.VideoSize).hasMatch())
            FUZZ_CHECK(pieces.contains(QStringLiteral("scale=s=") + s.VideoSize));
    }
    if (gif) {
        const qsizetype loop = middle.indexOf(QStringLiteral("-loop"));
        FUZZ_CHECK(loop >= 0 && middle.mid(loop, 4) == (QStringList{"-loop", "0", "-r", "2"}));
    }

    // A plain number of kbit/s gains its unit; anything else passes as typed.
    const QString& rate = s.VideoBitrate;
    if (!rate.isEmpty() && !rate.contains(QLatin1Char(' '))) {
        const qsizetype at = middle.indexOf(QStringLiteral("-b:v"));
        FUZZ_CHECK(at >= 0 && at + 1 < middle.size());
        FUZZ_CHECK_EQ(middle[at + 1], IsPlainNumber(rate) ? rate + QLatin1Char('k') : rate);
    }
    if (s.SameQuality) {
        const qsizetype at = middle.lastIndexOf(QStringLiteral("-q:v"));
        FUZZ_CHECK(at >= 0 && at + 1 < middle.size() && middle[at + 1] == QLatin1String("2"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Input input = Parse(fuzz::Bytes(data, size));
    CheckCommandLine(input);
    CheckArguments(input);
    return 0;
}
