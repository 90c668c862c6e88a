Attribute VB_Name = "BrennholtX3Bridge"
' Brennholt bridge for CorelDRAW X3 to X6: SEND writes the selection as canonical contours
' to pending.json in the bridge folder; IMPORT imports the waiting layout and writes
' transfer_result.json; STATUS shows what waits in the folder. Nothing runs by itself:
' every call comes from a button or from the desktop program's auto-import script.
Option Explicit

Private Const BH_MODULE_VERSION As String = "x3-canonical-0.9.6.3-source-groups"
Private Const BH_TITLE_SEND As String = "Brennholt X3 Canonical"
Private Const BH_TITLE_BRIDGE As String = "Brennholt X3 Bridge"
Private Const BH_MAX_DEPTH As Long = 64
Private Const BH_PI As Double = 3.14159265358979

Private mLeafShapes As Collection
Private mLeafKeys As Collection
Private mLeafPaths As Collection
Private mTracePath As String
Private mSubPaths As Long
Private mSegments As Long
Private mDirectReads As Long
Private mFallbackReads As Long
Private mPaths As Long
Private mObjects As Long

' ---------------------------------------------------------------- entry points

Public Sub BH_X3_SEND()
    BH_X3_SendSelection
End Sub

Public Sub BH_X3_IMPORT()
    BH_X3_ImportResult False
End Sub

Public Sub BH_X3_IMPORT_AUTO(ByVal mode As String)
    BH_X3_ImportResult True
End Sub

Public Sub BH_X3_BRIDGE_STATUS()
    BH_X3_Status
End Sub

' ---------------------------------------------------------------- bridge folder and files

Private Function BH_X3_BridgeDir() As String
    BH_X3_BridgeDir = Environ$("LOCALAPPDATA") & "\VELMORA\CorelBridge"
End Function

' Creates the folder and its missing parents, one level at a time.
Private Sub BH_X3_EnsureFolder(ByVal path As String)
    Dim fso As Object, parts() As String, current As String, i As Long
    Set fso = CreateObject("Scripting.FileSystemObject")
    parts = Split(path, "\")
    current = parts(0)
    For i = 1 To UBound(parts)
        If Len(parts(i)) > 0 Then
            current = current & "\" & parts(i)
            If Not fso.FolderExists(current) Then fso.CreateFolder current
        End If
    Next i
End Sub

' Writes UTF-8 without a byte-order mark: the desktop program's JSON reader refuses one.
Private Sub BH_X3_WriteUtf8(ByVal path As String, ByVal text As String)
    Dim stream As Object, plain As Object
    Set stream = CreateObject("ADODB.Stream")
    stream.Type = 2
    stream.Charset = "utf-8"
    stream.Open
    stream.WriteText text
    stream.Position = 3
    Set plain = CreateObject("ADODB.Stream")
    plain.Type = 1
    plain.Open
    stream.CopyTo plain
    plain.SaveToFile path, 2
    plain.Close
    stream.Close
End Sub

Private Function BH_X3_ReadUtf8(ByVal path As String) As String
    Dim stream As Object
    Set stream = CreateObject("ADODB.Stream")
    stream.Type = 2
    stream.Charset = "utf-8"
    stream.Open
    stream.LoadFromFile path
    BH_X3_ReadUtf8 = stream.ReadText
    stream.Close
End Function

Private Function BH_X3_FileExists(ByVal path As String) As Boolean
    BH_X3_FileExists = CreateObject("Scripting.FileSystemObject").FileExists(path)
End Function

Private Sub BH_X3_DeleteQuietly(ByVal path As String)
    On Error Resume Next
    If BH_X3_FileExists(path) Then Kill path
End Sub

Private Sub BH_X3_Trace(ByVal text As String)
    On Error Resume Next
    Dim f As Integer
    If Len(mTracePath) = 0 Then Exit Sub
    f = FreeFile
    Open mTracePath For Append As #f
    Print #f, Format$(Now, "hh:nn:ss") & " | " & text
    Close #f
End Sub

Private Sub BH_X3_StartTrace(ByVal folder As String)
    On Error Resume Next
    mTracePath = folder & "\x3_canonical_trace_0_9_6.txt"
    BH_X3_WriteUtf8 mTracePath, "BRENNHOLT X3 CANONICAL 0.9.6 TRACE " & ChrW$(183) & " CANONICAL SUBPATH SPLIT" & vbCrLf & _
        "Started: " & Format$(Now, "yyyy-mm-dd hh:nn:ss") & vbCrLf & String$(72, "=") & vbCrLf
End Sub

' ---------------------------------------------------------------- text helpers

Private Function BH_X3_Num(ByVal value As Double) As String
    Dim text As String
    If Abs(value) < 0.000000001 Then BH_X3_Num = "0": Exit Function
    text = Format$(value, "0.###############")
    text = Replace(text, ",", ".")
    If Right$(text, 1) = "." Then text = Left$(text, Len(text) - 1)
    If text = "-0" Then text = "0"
    BH_X3_Num = text
End Function

Private Function BH_X3_JsonString(ByVal text As String) As String
    text = Replace(text, "\", "\\")
    text = Replace(text, """", "\""")
    text = Replace(text, vbCrLf, "\n")
    text = Replace(text, vbCr, "\n")
    text = Replace(text, vbLf, "\n")
    text = Replace(text, vbTab, "\t")
    BH_X3_JsonString = """" & text & """"
End Function

Private Function BH_X3_Attr(ByVal value As String) As String
    value = Replace(value, "&", "&amp;")
    value = Replace(value, """", "&quot;")
    value = Replace(value, "<", "&lt;")
    BH_X3_Attr = Replace(value, ">", "&gt;")
End Function

Private Function BH_X3_Hex(ByVal colour As Object) As String
    On Error GoTo Failed
    Dim rgbColour As Object
    Set rgbColour = Application.CreateRGBColor(0, 0, 0)
    rgbColour.CopyAssign colour
    rgbColour.ConvertToRGB
    BH_X3_Hex = "#" & BH_X3_Channel(rgbColour.RGBRed) & BH_X3_Channel(rgbColour.RGBGreen) & BH_X3_Channel(rgbColour.RGBBlue)
    Exit Function
Failed:
    BH_X3_Hex = "#000000"
End Function

Private Function BH_X3_Channel(ByVal value As Long) As String
    If value < 0 Then value = 0
    If value > 255 Then value = 255
    BH_X3_Channel = Right$("0" & Hex$(value), 2)
End Function

' The first occurrence of "key" in the JSON text, when its value is a string; else "".
Private Function BH_X3_JsonValue(ByVal json As String, ByVal key As String) As String
    Dim at As Long, c As String, out As String, code As String
    at = InStr(1, json, """" & key & """", vbBinaryCompare)
    If at = 0 Then Exit Function
    at = at + Len(key) + 2
    Do While at <= Len(json)
        c = Mid$(json, at, 1)
        If c <> " " And c <> vbTab And c <> vbCr And c <> vbLf Then Exit Do
        at = at + 1
    Loop
    If Mid$(json, at, 1) <> ":" Then Exit Function
    at = at + 1
    Do While at <= Len(json)
        c = Mid$(json, at, 1)
        If c <> " " And c <> vbTab And c <> vbCr And c <> vbLf Then Exit Do
        at = at + 1
    Loop
    If Mid$(json, at, 1) <> """" Then Exit Function
    at = at + 1
    Do While at <= Len(json)
        c = Mid$(json, at, 1)
        If c = """" Then BH_X3_JsonValue = out: Exit Function
        If c = "\" Then
            at = at + 1
            c = Mid$(json, at, 1)
            Select Case c
                Case "n": out = out & vbLf
                Case "r": out = out & vbCr
                Case "t": out = out & vbTab
                Case "b": out = out & Chr$(8)
                Case "f": out = out & Chr$(12)
                Case "u"
                    code = Mid$(json, at + 1, 4)
                    out = out & ChrW$(CLng("&H" & code))
                    at = at + 4
                Case Else: out = out & c
            End Select
        Else
            out = out & c
        End If
        at = at + 1
    Loop
End Function

' ---------------------------------------------------------------- SEND

Private Sub BH_X3_SendSelection()
    Dim doc As Object, stage As String, folder As String
    Dim savedUnit As Long, savedRef As Long, changed As Boolean
    Dim selection As Object, i As Long, skipped As Long
    Dim selX As Double, selY As Double, selW As Double, selH As Double
    Dim session As String, svg As String, json As String, objects As String

    stage = "start"
    If Documents.Count = 0 Then MsgBox "Open a CorelDRAW document first.", vbExclamation, BH_TITLE_SEND: Exit Sub
    Set doc = ActiveDocument
    If ActiveSelectionRange.Count = 0 Then MsgBox "Select one or more objects first.", vbExclamation, BH_TITLE_SEND: Exit Sub

    On Error GoTo Failed
    folder = BH_X3_BridgeDir()
    BH_X3_EnsureFolder folder
    BH_X3_StartTrace folder
    Set selection = ActiveSelectionRange
    savedUnit = doc.Unit
    savedRef = doc.ReferencePoint
    doc.Unit = cdrMillimeter
    doc.ReferencePoint = cdrBottomLeft
    changed = True

    stage = "filter selection"
    BH_X3_Trace "filter selection"
    Dim filtered As New ShapeRange
    For i = 1 To selection.Count
        If BH_X3_IsTinyEmptyGroup(selection(i)) Then
            skipped = skipped + 1
        Else
            filtered.Add selection(i)
        End If
    Next i
    If filtered.Count = 0 Then Err.Raise vbObjectError + 1, "BH_X3_SEND", "Selection contains no usable vector objects after filtering degenerate X3 groups."

    stage = "measure selection"
    filtered.GetBoundingBox selX, selY, selW, selH, False
    If selW <= 0 Or selH <= 0 Then Err.Raise vbObjectError + 2, "BH_X3_SEND", "Selection has zero physical size."

    stage = "build canonical SVG"
    session = "X3C_" & Format$(Now, "yyyymmdd_hhnnss") & "_" & CStr(Int((Timer - Int(Timer)) * 100000))
    svg = BH_X3_BuildCanonicalSvg(filtered, selX, selY, selW, selH)

    stage = "write canonical debug SVG"
    BH_X3_WriteUtf8 folder & "\x3_canonical_last.svg", svg
    BH_X3_WriteUtf8 folder & "\x3_canonical_diagnostics.txt", _
        "Brennholt X3 canonical 0.9.6 CANONICAL SUBPATH SPLIT" & vbCrLf & _
        "Selection: " & BH_X3_Num(selW) & " x " & BH_X3_Num(selH) & " mm" & vbCrLf & _
        "Objects: " & mObjects & vbCrLf & "Skipped tiny X3 groups: " & skipped & vbCrLf & _
        "Paths: " & mPaths & vbCrLf & "SubPaths: " & mSubPaths & vbCrLf & "Segments: " & mSegments & vbCrLf & _
        "Bezier direct control-point reads: " & mDirectReads & vbCrLf & "Bezier polar fallback reads: " & mFallbackReads & vbCrLf

    stage = "write pending JSON"
    For i = 1 To mObjects
        If i > 1 Then objects = objects & ","
        objects = objects & "{""id"":""x3_" & i & """,""index"":" & (i - 1) & "}"
    Next i
    Dim docName As String
    docName = BH_X3_DocumentName()
    json = "{""protocol"":""brennholt-corel-x3/0.2-canonical""," & _
           """session_id"":" & BH_X3_JsonString(session) & "," & _
           """source_name"":""COREL_X3_CANONICAL.svg""," & _
           """document_name"":" & BH_X3_JsonString(docName) & "," & _
           """source_document_name"":" & BH_X3_JsonString(docName) & "," & _
           """corel_version"":""13"",""adapter"":""x3""," & _
           """bridge"":""" & BH_MODULE_VERSION & """," & _
           """canonical_mode"":""subpath-split-v1""," & _
           """capture_mode"":""curve-subpaths-segments-nodes""," & _
           """objects"":[" & objects & "]," & _
           """source_svg"":" & BH_X3_JsonString(svg) & "}"
    BH_X3_WriteUtf8 folder & "\x3_canonical_pending_debug.json", json
    BH_X3_WriteUtf8 folder & "\pending.tmp", json
    BH_X3_DeleteQuietly folder & "\pending.json"
    Name folder & "\pending.tmp" As folder & "\pending.json"
    BH_X3_Trace "pending.json written"

    doc.ReferencePoint = savedRef
    doc.Unit = savedUnit
    selection.CreateSelection
    MsgBox "Canonical selection queued for Brennholt." & vbCrLf & _
           "Objects: " & mObjects & vbCrLf & "Skipped tiny X3 groups: " & skipped & vbCrLf & _
           "SubPaths: " & mSubPaths & vbCrLf & "Segments: " & mSegments & vbCrLf & _
           "Bezier direct CP: " & mDirectReads & " / fallback: " & mFallbackReads & vbCrLf & _
           "Size: " & BH_X3_Num(selW) & " x " & BH_X3_Num(selH) & " mm" & vbCrLf & _
           "Input SVG exporter: NOT USED" & vbCrLf & "Session: " & session, vbInformation, BH_TITLE_SEND
    Exit Sub

Failed:
    Dim number As Long, source As String, description As String
    number = Err.Number: source = Err.Source: description = Err.Description
    On Error Resume Next
    If changed Then
        doc.ReferencePoint = savedRef
        doc.Unit = savedUnit
        selection.CreateSelection
    End If
    BH_X3_Trace "error at " & stage & ": " & description
    MsgBox "Brennholt X3 CANONICAL error:" & vbCrLf & "Stage: " & stage & vbCrLf & "Error: " & number & vbCrLf & _
           "Source: " & source & vbCrLf & description & vbCrLf & vbCrLf & "Detailed trace:" & vbCrLf & mTracePath, _
           vbCritical, BH_TITLE_SEND
End Sub

Private Function BH_X3_DocumentName() As String
    On Error Resume Next
    Dim docName As String
    docName = ActiveDocument.Name
    If Len(docName) = 0 Then docName = "Corel_X3"
    BH_X3_DocumentName = docName
End Function

' A selected group no larger than 0.01 mm either way that holds no leaf.
Private Function BH_X3_IsTinyEmptyGroup(ByVal s As Object) As Boolean
    On Error GoTo Keep
    Dim x As Double, y As Double, w As Double, h As Double
    If s.Type <> cdrGroupShape Then Exit Function
    s.GetBoundingBox x, y, w, h, False
    If w > 0.01 Or h > 0.01 Then Exit Function
    Set mLeafShapes = New Collection: Set mLeafKeys = New Collection: Set mLeafPaths = New Collection
    BH_X3_CollectCaptureLeaves s, "", "G", 0
    BH_X3_IsTinyEmptyGroup = (mLeafShapes.Count = 0)
    Exit Function
Keep:
    BH_X3_IsTinyEmptyGroup = False
End Function

Private Sub BH_X3_CollectCaptureLeaves(ByVal s As Object, ByVal key As String, ByVal path As String, ByVal depth As Long)
    Dim children As New Collection, i As Long
    If depth > BH_MAX_DEPTH Then Err.Raise vbObjectError + 3, "BH_X3_SEND", "Source grouping exceeds 64 levels."
    If s.Type = cdrNoShape Then Exit Sub
    If s.Type = cdrGroupShape Then
        If Len(key) = 0 Then key = path
        For i = 1 To s.Shapes.Count
            children.Add s.Shapes(i)
        Next i
        For i = 1 To children.Count
            BH_X3_CollectCaptureLeaves children(i), key, path & "/" & i, depth + 1
        Next i
        Exit Sub
    End If
    mLeafShapes.Add s
    mLeafKeys.Add key
    mLeafPaths.Add path
End Sub

Private Function BH_X3_BuildCanonicalSvg(ByVal srcRange As Object, ByVal selX As Double, ByVal selY As Double, _
                                         ByVal selW As Double, ByVal selH As Double) As String
    Dim stage As String, i As Long, out As String, styles As New Collection, paths As String, groupAttrs As String
    Dim stableRange As New ShapeRange
    On Error GoTo Failed
    stage = "init svg"
    mObjects = 0: mPaths = 0: mSubPaths = 0: mSegments = 0: mDirectReads = 0: mFallbackReads = 0
    Set mLeafShapes = New Collection: Set mLeafKeys = New Collection: Set mLeafPaths = New Collection
    out = "<svg xmlns=""http://www.w3.org/2000/svg"" width=""" & BH_X3_Num(selW) & "mm"" height=""" & BH_X3_Num(selH) & "mm""" & _
          " viewBox=""0 0 " & BH_X3_Num(selW) & " " & BH_X3_Num(selH) & """" & _
          " data-brennholt-corel-y-axis=""svg-down-v1"" data-brennholt-corel-canonical=""x3-vba-0.9.6-canonical-subpath-split"">"
    stage = "read srcRange.Count"
    Dim count As Long
    count = srcRange.Count
    stage = "build stableRange"
    For i = 1 To count
        stableRange.Add srcRange(i)
    Next i
    stage = "snapshot group descendants"
    For i = 1 To stableRange.Count
        BH_X3_CollectCaptureLeaves stableRange(i), "", "G" & i, 0
    Next i
    If mLeafShapes.Count = 0 Then Err.Raise vbObjectError + 4, "BH_X3_SEND", "Selection contains no capture geometry."
    stage = "style prepass"
    For i = 1 To mLeafShapes.Count
        styles.Add BH_X3_CanonicalStyleAttrs(mLeafShapes(i))
    Next i
    stage = "geometry pass"
    For i = 1 To mLeafShapes.Count
        groupAttrs = ""
        If Len(mLeafKeys(i)) > 0 Then
            groupAttrs = "data-brennholt-corel-group=""" & BH_X3_Attr(mLeafKeys(i)) & """ data-brennholt-corel-group-path=""" & _
                         BH_X3_Attr(mLeafPaths(i)) & """ "
        End If
        out = out & BH_X3_CanonicalPathForShape(mLeafShapes(i), i, selX, selY, selH, groupAttrs, styles(i))
        mObjects = mObjects + 1
    Next i
    BH_X3_BuildCanonicalSvg = out & "</svg>"
    Exit Function
Failed:
    Err.Raise Err.Number, Err.Source, "BCS [" & stage & "] object=" & i & "; " & Err.Description
End Function

Private Function BH_X3_CanonicalPathForShape(ByVal s As Object, ByVal index As Long, ByVal selX As Double, ByVal selY As Double, _
                                             ByVal selH As Double, ByVal groupAttrs As String, ByVal style As String) As String
    Dim stage As String, dup As Object, sx As Double, sy As Double, sw As Double, sh As Double
    Dim dx As Double, dy As Double, dw As Double, dh As Double, fx As Double, fy As Double
    Dim sp As Long, sg As Long, subPath As Object, seg As Object, d As String, out As String
    Dim x1 As Double, y1 As Double, x2 As Double, y2 As Double, emitted As Long
    On Error GoTo Failed
    stage = "source bounding box"
    s.GetBoundingBox sx, sy, sw, sh, False
    stage = "duplicate source shape"
    Set dup = s.Duplicate(0, 0)
    stage = "convert duplicate to curves"
    If dup.Type <> cdrCurveShape Then dup.ConvertToCurves
    If dup.Type <> cdrCurveShape Then Err.Raise vbObjectError + 5, "BH_X3_SEND", "Object " & index & " could not be converted to Curve."
    stage = "duplicate bounding box"
    dup.GetBoundingBox dx, dy, dw, dh, False
    fx = (sx + sw / 2) - (dx + dw / 2)
    fy = (sy + sh / 2) - (dy + dh / 2)
    stage = "read Curve/SubPaths"
    For sp = 1 To dup.Curve.SubPaths.Count
        Set subPath = dup.Curve.SubPaths(sp)
        If subPath.Segments.Count > 0 Then
            stage = "serialize Curve/SubPaths"
            Set seg = subPath.Segments(1)
            d = "M " & BH_X3_Pt(seg.StartNode.PositionX + fx, seg.StartNode.PositionY + fy, selX, selY, selH)
            For sg = 1 To subPath.Segments.Count
                Set seg = subPath.Segments(sg)
                mSegments = mSegments + 1
                Select Case seg.Type
                    Case cdrLineSegment
                        d = d & "L " & BH_X3_Pt(seg.EndNode.PositionX + fx, seg.EndNode.PositionY + fy, selX, selY, selH)
                    Case cdrCurveSegment
                        BH_X3_ControlPoints seg, x1, y1, x2, y2
                        d = d & "C " & BH_X3_Pt(x1 + fx, y1 + fy, selX, selY, selH) & BH_X3_Pt(x2 + fx, y2 + fy, selX, selY, selH) & _
                            BH_X3_Pt(seg.EndNode.PositionX + fx, seg.EndNode.PositionY + fy, selX, selY, selH)
                    Case Else
                        Err.Raise vbObjectError + 6, "BH_X3_SEND", "Object " & index & " has unsupported Segment.Type " & seg.Type
                End Select
            Next sg
            If subPath.Closed Then d = d & "Z "
            out = out & "<path " & groupAttrs & "d=""" & Trim$(d) & """ data-velmora-corel-id=""x3_" & index & """" & _
                  " data-velmora-corel-index=""" & (index - 1) & """ data-velmora-corel-subpath-index=""" & (sp - 1) & """ " & _
                  style & " fill=""#292827"" fill-rule=""evenodd"" stroke=""none""/>"
            emitted = emitted + 1
            mSubPaths = mSubPaths + 1
            mPaths = mPaths + 1
        End If
    Next sp
    stage = "delete temporary duplicate"
    dup.Delete
    Set dup = Nothing
    stage = "finalize paths"
    If emitted = 0 Then Err.Raise vbObjectError + 7, "BH_X3_SEND", "Object " & index & " produced no canonical paths."
    BH_X3_CanonicalPathForShape = out
    Exit Function
Failed:
    Dim number As Long, description As String
    number = Err.Number: description = Err.Description
    On Error Resume Next
    If Not dup Is Nothing Then dup.Delete
    On Error GoTo 0
    Err.Raise number, "BH_X3_SEND", "Object " & index & " canonical capture failed at [" & stage & "]. Original error " & number & ": " & description
End Function

' Control points: read directly when both reads work, else from lengths and angles.
Private Sub BH_X3_ControlPoints(ByVal seg As Object, ByRef x1 As Double, ByRef y1 As Double, ByRef x2 As Double, ByRef y2 As Double)
    Dim lateSeg As Object, ok As Boolean
    Set lateSeg = seg
    On Error Resume Next
    Err.Clear
    lateSeg.GetStartingControlPointPosition x1, y1
    ok = (Err.Number = 0)
    If ok Then lateSeg.GetEndingControlPointPosition x2, y2
    ok = ok And (Err.Number = 0)
    On Error GoTo 0
    If ok Then
        mDirectReads = mDirectReads + 1
    Else
        x1 = seg.StartNode.PositionX + seg.StartingControlPointLength * Cos(seg.StartingControlPointAngle * BH_PI / 180)
        y1 = seg.StartNode.PositionY + seg.StartingControlPointLength * Sin(seg.StartingControlPointAngle * BH_PI / 180)
        x2 = seg.EndNode.PositionX + seg.EndingControlPointLength * Cos(seg.EndingControlPointAngle * BH_PI / 180)
        y2 = seg.EndNode.PositionY + seg.EndingControlPointLength * Sin(seg.EndingControlPointAngle * BH_PI / 180)
        mFallbackReads = mFallbackReads + 1
    End If
End Sub

' A point in SVG coordinates: from the selection's top-left corner, y downwards.
Private Function BH_X3_Pt(ByVal x As Double, ByVal y As Double, ByVal selX As Double, ByVal selY As Double, ByVal selH As Double) As String
    BH_X3_Pt = BH_X3_Num(x - selX) & " " & BH_X3_Num(selH - (y - selY)) & " "
End Function

Private Function BH_X3_CanonicalStyleAttrs(ByVal s As Object) As String
    Dim fill As String, mode As String, outline As String, width As Double, readError As Boolean, t As Long
    fill = "none": mode = "none": outline = "none": width = 0
    On Error Resume Next
    Err.Clear
    t = s.Fill.Type
    If Err.Number <> 0 Then
        readError = True
    ElseIf t = cdrUniformFill Then
        Err.Clear
        fill = BH_X3_Hex(s.Fill.UniformColor)
        If Err.Number <> 0 Then fill = "none": mode = "style-read-error-x3" Else mode = "uniform"
    ElseIf t <> cdrNoFill Then
        fill = "none": mode = "complex-unsupported-x3"
    End If
    Err.Clear
    t = s.Outline.Type
    If Err.Number <> 0 Then
        readError = True
    ElseIf t <> cdrNoOutline Then
        Err.Clear
        outline = BH_X3_Hex(s.Outline.Color)
        If Err.Number <> 0 Then outline = "none"
        Err.Clear
        width = s.Outline.Width
        If Err.Number <> 0 Or width < 0 Then width = 0
    End If
    On Error GoTo 0
    If readError And mode = "none" Then mode = "style-read-error-x3"
    BH_X3_CanonicalStyleAttrs = "data-brennholt-corel-fill=""" & fill & """ data-brennholt-corel-fill-mode=""" & mode & _
        """ data-brennholt-corel-outline=""" & outline & """ data-brennholt-corel-outline-width-mm=""" & BH_X3_Num(width) & """"
End Function

' ---------------------------------------------------------------- IMPORT

Private Sub BH_X3_ImportResult(ByVal silent As Boolean)
    Dim folder As String, transferPath As String, json As String, adapter As String
    Dim transferId As String, svg As String, units As String, destination As String
    Dim tempSvg As String, before As Long, snapshot As Collection, unlocked As Long, removed As Long, imported As Long
    Dim haveId As Boolean, layer As Object, i As Long

    On Error GoTo Failed
    folder = BH_X3_BridgeDir()
    BH_X3_EnsureFolder folder
    transferPath = folder & "\transfer_pending_x3.json"
    If Not BH_X3_FileExists(transferPath) Then transferPath = folder & "\transfer_pending.json"
    If Not BH_X3_FileExists(transferPath) Then
        If Not silent Then MsgBox "No Brennholt transfer is waiting." & vbCrLf & "In Brennholt press SEND TO ACTIVE COREL or NEW COREL first.", _
                                  vbInformation, BH_TITLE_BRIDGE
        Exit Sub
    End If
    json = BH_X3_ReadUtf8(transferPath)
    adapter = LCase$(BH_X3_JsonValue(json, "target_adapter"))
    If Len(adapter) > 0 And adapter <> "x3-gms" And adapter <> "x3" Then
        If Not silent Then MsgBox "This Brennholt transfer is targeted to another Corel adapter: " & adapter, vbInformation, BH_TITLE_BRIDGE
        Exit Sub
    End If
    transferId = BH_X3_JsonValue(json, "transfer_id")
    If Len(transferId) = 0 Then Err.Raise vbObjectError + 10, "BH_X3_IMPORT", "transfer_id is missing."
    haveId = True
    svg = BH_X3_JsonValue(json, "svg_xml")
    If InStr(1, svg, "<svg", vbTextCompare) = 0 Then Err.Raise vbObjectError + 11, "BH_X3_IMPORT", "svg_xml is missing or invalid."
    units = BH_X3_JsonValue(json, "display_units")
    If Len(units) > 0 And units <> "mm" And units <> "in" Then Err.Raise vbObjectError + 12, "BH_X3_IMPORT", "Unknown output units."
    destination = LCase$(BH_X3_JsonValue(json, "destination"))
    If destination = "new" Or Documents.Count = 0 Then Application.CreateDocument

    tempSvg = Environ$("TEMP") & "\Brennholt_X3_RESULT_" & BH_X3_SafeId(transferId) & ".svg"
    BH_X3_WriteUtf8 tempSvg, svg
    Set layer = ActiveLayer
    before = layer.Shapes.Count
    On Error Resume Next
    Set snapshot = New Collection
    For i = 1 To layer.Shapes.Count
        snapshot.Add layer.Shapes(i)
    Next i
    If Err.Number <> 0 Then Set snapshot = Nothing
    Err.Clear
    On Error GoTo Failed
    layer.Import tempSvg, cdrSVG

    For i = 1 To ActiveSelectionRange.Count
        unlocked = unlocked + BH_X3_UnlockTree(ActiveSelectionRange(i), 0)
    Next i
    If Not snapshot Is Nothing Then
        For i = layer.Shapes.Count To 1 Step -1
            If Not BH_X3_InSnapshot(layer.Shapes(i), snapshot) Then removed = removed + BH_X3_RemoveHelpers(layer.Shapes(i), 0)
        Next i
    End If
    imported = layer.Shapes.Count - before
    If imported < 0 Then imported = 0

    BH_X3_WriteResult folder, "{""transferId"":" & BH_X3_JsonString(transferId) & ",""ok"":true,""message"":" & _
        BH_X3_JsonString("Corel X3 VBA import OK; unlocked " & unlocked & "; SVG helpers removed " & removed) & _
        ",""documentName"":" & BH_X3_JsonString(BH_X3_DocumentName()) & ",""importedCount"":" & imported & ",""sourceAuditOk"":true}"
    BH_X3_DeleteQuietly transferPath
    BH_X3_DeleteQuietly tempSvg
    If Not silent Then MsgBox "Brennholt result imported into Corel X3." & vbCrLf & "Top-level imported shapes: " & imported & vbCrLf & _
                              "Unlocked imported tree nodes: " & unlocked & vbCrLf & "SVG helpers removed: " & removed, vbInformation, BH_TITLE_BRIDGE
    Exit Sub

Failed:
    Dim number As Long, description As String
    number = Err.Number: description = Err.Description
    On Error Resume Next
    If haveId Then
        BH_X3_WriteResult folder, "{""transferId"":" & BH_X3_JsonString(transferId) & ",""ok"":false,""message"":" & _
            BH_X3_JsonString("Corel X3 VBA import failed: " & description) & ",""documentName"":"""",""importedCount"":0,""sourceAuditOk"":false}"
    End If
    If Not silent Then MsgBox "Brennholt X3 Bridge IMPORT error:" & vbCrLf & number & "  " & description, vbCritical, BH_TITLE_BRIDGE
End Sub

Private Sub BH_X3_WriteResult(ByVal folder As String, ByVal json As String)
    BH_X3_WriteUtf8 folder & "\transfer_result.json", json
End Sub

Private Function BH_X3_SafeId(ByVal id As String) As String
    Dim i As Long, c As String, out As String
    For i = 1 To Len(id)
        c = Mid$(id, i, 1)
        If c Like "[A-Za-z0-9_-]" Then out = out & c
    Next i
    If Len(out) = 0 Then out = "transfer"
    BH_X3_SafeId = out
End Function

Private Function BH_X3_UnlockTree(ByVal s As Object, ByVal depth As Long) As Long
    Dim count As Long, i As Long, wasLocked As Boolean
    On Error Resume Next
    If depth > BH_MAX_DEPTH Then Exit Function
    wasLocked = s.Locked
    If wasLocked Then
        Err.Clear
        s.Locked = False
        If Err.Number = 0 Then count = 1
    End If
    If s.Type = cdrGroupShape Then
        For i = 1 To s.Shapes.Count
            count = count + BH_X3_UnlockTree(s.Shapes(i), depth + 1)
        Next i
    End If
    BH_X3_UnlockTree = count
End Function

Private Function BH_X3_InSnapshot(ByVal s As Object, ByVal snapshot As Collection) As Boolean
    Dim item As Object
    For Each item In snapshot
        If item Is s Then BH_X3_InSnapshot = True: Exit Function
    Next item
End Function

' Deletes the shapes of no type in the tree below s, last child first; returns how many.
Private Function BH_X3_RemoveHelpers(ByVal s As Object, ByVal depth As Long) As Long
    Dim i As Long, removed As Long, child As Object, t As Long
    On Error Resume Next
    If depth > BH_MAX_DEPTH Then Exit Function
    Err.Clear
    t = s.Type
    If Err.Number <> 0 Then Exit Function
    If t = cdrNoShape Then
        s.Locked = False
        Err.Clear
        s.Delete
        If Err.Number = 0 Then removed = 1
        BH_X3_RemoveHelpers = removed
        Exit Function
    End If
    If t = cdrGroupShape Then
        For i = s.Shapes.Count To 1 Step -1
            Set child = s.Shapes(i)
            removed = removed + BH_X3_RemoveHelpers(child, depth + 1)
        Next i
    End If
    BH_X3_RemoveHelpers = removed
End Function

' ---------------------------------------------------------------- STATUS

Private Sub BH_X3_Status()
    Dim folder As String
    folder = BH_X3_BridgeDir()
    MsgBox "Brennholt X3 VBA Bridge " & BH_MODULE_VERSION & vbCrLf & vbCrLf & "Bridge folder:" & vbCrLf & folder & vbCrLf & vbCrLf & _
           "Corel -> Desktop pending: " & BH_X3_YesNo(folder & "\pending.json") & vbCrLf & _
           "Desktop -> X3 pending: " & BH_X3_YesNo(folder & "\transfer_pending_x3.json") & vbCrLf & _
           "Desktop -> Corel legacy/modern pending: " & BH_X3_YesNo(folder & "\transfer_pending.json") & vbCrLf & _
           "Transfer result: " & BH_X3_YesNo(folder & "\transfer_result.json"), vbInformation, BH_TITLE_BRIDGE
End Sub

Private Function BH_X3_YesNo(ByVal path As String) As String
    If BH_X3_FileExists(path) Then BH_X3_YesNo = "YES" Else BH_X3_YesNo = "NO"
End Function
