/*
 * Maps each PlayerFailure::Kind to the tooltip text for the status line. None gives a null
 * QString, which leaves the tooltip empty.
 */
#include "status/FailureText.h"

QString FailureText(PlayerFailure::Kind kind)
{
    using Kind = PlayerFailure::Kind;
    switch (kind) {
    case Kind::None:
        return QString();
    case Kind::FileNotFound:
        return QStringLiteral("找不到文件");
    case Kind::AccessDenied:
        return QStringLiteral("没有读取文件的权限");
    case Kind::UnknownFormat:
        return QStringLiteral("无法识别的格式");
    case Kind::NothingPlayable:
        return QStringLiteral("文件中没有可播放的音频或视频");
    case Kind::NotSeekable:
        return QStringLiteral("服务器不支持跳转读取，无法播放此文件");
    case Kind::HostNotFound:
        return QStringLiteral("找不到服务器");
    case Kind::ConnectionRefused:
        return QStringLiteral("无法连接服务器");
    case Kind::Timeout:
        return QStringLiteral("连接超时");
    case Kind::HttpError:
        return QStringLiteral("服务器返回错误");
    case Kind::EngineMissing:
        return QStringLiteral("播放引擎无法启动");
    case Kind::Other:
        // Other leaves the switch instead of returning, so it shares the generic text below with
        // any value the cases do not name.
        break;
    }
    return QStringLiteral("未知错误");
}
