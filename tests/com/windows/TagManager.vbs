' VelmoraCOM from VBScript under cscript: load a file, list, read and set
' tags, exchange the cover, save, and read the result back with a new object.
' Argument: the work folder, which holds fixtures\. Ends with "N passed, M failed".
Option Explicit

Dim passed, failed
passed = 0
failed = 0

Sub Check(ok, what)
    If ok Then
        passed = passed + 1
    Else
        failed = failed + 1
        WScript.Echo "FAILED: " & what
    End If
End Sub

Const Automatic = 1
Dim work, fso, song
work = WScript.Arguments(0)
Set fso = CreateObject("Scripting.FileSystemObject")
song = work & "\script.mp3"
fso.CopyFile work & "\fixtures\id3v24-eyed3.mp3", song, True

Dim manager
Set manager = CreateObject("Velmora.TagManager")
manager.LoadFromFile song, Automatic

Dim count, i, itemName, itemValue, language, description, extTagType, nameValue, meanValue, dataType, names
manager.TagCount count, Automatic
Check count = 9, "nine items"
names = ";"
For i = 0 To count - 1
    manager.GetTagByIndex i, Automatic, itemName, itemValue, language, description, extTagType, nameValue, meanValue, dataType
    names = names & itemName & ";"
    If itemName = "COMMENT" Then Check language = "eng", "the comment's language"
    If itemName = "MOOD" Then Check extTagType = 1 And description = "MOOD", "the user-defined item"
Next
Check InStr(names, ";TITLE;") > 0 And InStr(names, ";MOOD;") > 0, "the list names TITLE and MOOD"

Dim value
manager.GetTagByName "ARTIST", value, Automatic
Check value = "Eyed Artist", "reads the artist"
manager.SetTag "TITLE", "Set by VBScript", Automatic
manager.SetTag "ARTIST", "Script Artist", Automatic

Dim pictures
manager.CoverArtCount pictures, Automatic
Check pictures = 1, "one picture"
manager.DeleteCoverArtByIndex 0, Automatic
manager.AddCoverArtFromFile work & "\fixtures\cover.jpg", "", "Script cover", 3, Automatic
manager.CoverArtCount pictures, Automatic
Check pictures = 1, "one picture after the exchange"
manager.GetCoverArtToFile 0, work & "\script-cover.jpg", Automatic
Check fso.GetFile(work & "\script-cover.jpg").Size = fso.GetFile(work & "\fixtures\cover.jpg").Size, "the extracted cover"
manager.SaveToFile song, Automatic

Dim again
Set again = CreateObject("Velmora.TagManager")
again.LoadFromFile song, Automatic
again.GetTagByName "TITLE", value, Automatic
Check value = "Set by VBScript", "the title reads back"
again.GetTagByName "ARTIST", value, Automatic
Check value = "Script Artist", "the artist reads back"
again.GetTagByName "MOOD", value, Automatic
Check value = "calm", "an untouched item reads back"
again.CoverArtCount pictures, Automatic
Check pictures = 1, "the cover reads back"

Dim playTime, format
again.GetAudioAttribute 5, playTime
Check playTime > 0.25 And playTime < 0.35, "the play time"
again.GetAudioFormat song, format
Check format = 4, "an MPEG file"

WScript.Echo passed & " passed, " & failed & " failed"
If failed > 0 Then WScript.Quit 1
