object fIOPreviews: TfIOPreviews
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Parameters Preview'
  ClientHeight = 425
  ClientWidth = 527
  Color = clBtnFace
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  OnActivate = FormActivate
  OnCreate = FormCreate
  OnResize = FormResize
  object Image1: TImage
    Left = 0
    Top = 0
    Width = 527
    Height = 425
    Align = alClient
  end
  object Label1: TLabel
    Left = 5
    Top = 1
    Width = 190
    Height = 13
    AutoSize = False
    Caption = 'Source:'
    Transparent = True
  end
  object Label2: TLabel
    Left = 227
    Top = 1
    Width = 190
    Height = 13
    AutoSize = False
    Caption = 'Result:'
    Transparent = True
  end
  object Brelvix1: TBrelvixView
    Left = 6
    Top = 17
    Width = 191
    Height = 135
    Background = clWhite
    Cursor = 1782
    MouseInteract = [miZoom, miScroll]
    OnViewChange = Brelvix1ViewChange
    OnProgress = Brelvix1Progress
  end
  object Brelvix2: TBrelvixView
    Left = 227
    Top = 17
    Width = 191
    Height = 135
    Background = clWhite
    Cursor = 1780
    OnProgress = Brelvix1Progress
  end
  object ProgressBar1: TProgressBar
    Left = 6
    Top = 157
    Width = 412
    Height = 10
    TabOrder = 0
  end
  object PageControl1: TPageControl
    Left = 8
    Top = 172
    Width = 417
    Height = 217
    ActivePage = TabSheetTIFF1
    HotTrack = True
    TabOrder = 1
    OnChange = PageControl1Change
    OnChanging = PageControl1Changing
    object TabSheetJPEG1: TTabSheet
      Caption = 'JPEG'
      object Label23: TLabel
        Left = 8
        Top = 4
        Width = 200
        Height = 13
        AutoSize = False
        Caption = 'Quality:'
        Transparent = True
      end
      object TrackBar13: TTrackBar
        Left = 8
        Top = 18
        Width = 250
        Height = 30
        Max = 100
        Frequency = 5
        TabOrder = 0
        ThumbLength = 10
        OnChange = TrackBar13Change
      end
      object Edit22: TEdit
        Left = 264
        Top = 22
        Width = 40
        Height = 21
        TabOrder = 1
        Text = '0'
        OnChange = Edit22Change
      end
      object GroupBox5: TGroupBox
        Left = 8
        Top = 52
        Width = 395
        Height = 86
        Caption = ' Advanced '
        TabOrder = 2
        object Label26: TLabel
          Left = 8
          Top = 14
          Width = 100
          Height = 13
          AutoSize = False
          Caption = 'DCT Method:'
          Transparent = True
        end
        object ComboBox1: TComboBox
          Left = 8
          Top = 30
          Width = 95
          Height = 21
          Style = csDropDownList
          ItemHeight = 13
          TabOrder = 0
          Items.Strings = (
            'ISLOW'
            'IFAST'
            'FLOAT')
          OnChange = TrackBar13Change
        end
        object Label57: TLabel
          Left = 112
          Top = 14
          Width = 100
          Height = 13
          AutoSize = False
          Caption = 'P&hotometric:'
          Transparent = True
        end
        object ComboBox13: TComboBox
          Left = 112
          Top = 30
          Width = 100
          Height = 21
          Style = csDropDownList
          ItemHeight = 13
          TabOrder = 1
          Items.Strings = (
            'RGB'
            'GrayScale'
            'YCbCr'
            'CMYK'
            'YCbCrK')
          OnChange = TrackBar13Change
        end
        object CheckBox2: TCheckBox
          Left = 218
          Top = 16
          Width = 170
          Height = 17
          Caption = '&Optimal Huffman'
          TabOrder = 2
          OnClick = TrackBar13Change
        end
        object CheckBox3: TCheckBox
          Left = 218
          Top = 38
          Width = 170
          Height = 17
          Caption = 'P&rogressive'
          TabOrder = 3
          OnClick = TrackBar13Change
        end
        object Label27: TLabel
          Left = 8
          Top = 62
          Width = 172
          Height = 13
          AutoSize = False
          Caption = 'Smoothing factor:'
          Transparent = True
        end
        object Edit23: TEdit
          Left = 182
          Top = 58
          Width = 44
          Height = 21
          TabOrder = 4
          Text = '0'
          OnChange = Edit22Change
        end
        object UpDown11: TUpDown
          Left = 226
          Top = 58
          Width = 16
          Height = 21
          Associate = Edit23
          Max = 100
          TabOrder = 5
        end
      end
      object Label3: TLabel
        Left = 8
        Top = 142
        Width = 137
        Height = 13
        AutoSize = False
        Caption = 'Original size:'
        Transparent = True
      end
      object Label4: TLabel
        Left = 8
        Top = 158
        Width = 137
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
      object Label24: TLabel
        Left = 150
        Top = 142
        Width = 150
        Height = 13
        AutoSize = False
        Caption = 'Compressed size:'
        Transparent = True
      end
      object Label25: TLabel
        Left = 150
        Top = 158
        Width = 150
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
    end
    object TabSheetJPEG2: TTabSheet
      Caption = 'JPEG'
      object Label72: TLabel
        Left = 8
        Top = 4
        Width = 200
        Height = 13
        AutoSize = False
        Caption = 'Quality:'
        Transparent = True
      end
      object TrackBar2: TTrackBar
        Left = 8
        Top = 18
        Width = 250
        Height = 30
        Max = 100
        Frequency = 5
        TabOrder = 0
        ThumbLength = 10
        OnChange = TrackBar2Change
      end
      object Edit16: TEdit
        Left = 264
        Top = 22
        Width = 40
        Height = 21
        TabOrder = 1
        Text = '0'
        OnChange = Edit16Change
      end
      object Label73: TLabel
        Left = 8
        Top = 61
        Width = 137
        Height = 13
        AutoSize = False
        Caption = 'Original size:'
        Transparent = True
      end
      object Label74: TLabel
        Left = 8
        Top = 77
        Width = 137
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
      object Label75: TLabel
        Left = 150
        Top = 61
        Width = 150
        Height = 13
        AutoSize = False
        Caption = 'Compressed size:'
        Transparent = True
      end
      object Label76: TLabel
        Left = 150
        Top = 77
        Width = 150
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
    end
    object TabSheetTIFF1: TTabSheet
      Caption = 'TIFF'
      object Label5: TLabel
        Left = 8
        Top = 2
        Width = 118
        Height = 13
        AutoSize = False
        Caption = 'Compression:'
        Transparent = True
      end
      object ComboBox2: TComboBox
        Left = 8
        Top = 16
        Width = 118
        Height = 21
        Style = csDropDownList
        ItemHeight = 13
        TabOrder = 0
        Items.Strings = (
          'UNCOMPRESSED'
          'CCITT1D'
          'G3FAX1D'
          'G3FAX2D'
          'G4FAX'
          'LZW'
          'JPEG'
          'PACKBITS'
          'ZIP')
        OnChange = ComboBox2Click
      end
      object Label7: TLabel
        Left = 130
        Top = 2
        Width = 126
        Height = 13
        AutoSize = False
        Caption = 'Photometric:'
        Transparent = True
      end
      object ComboBox3: TComboBox
        Left = 130
        Top = 16
        Width = 126
        Height = 21
        Style = csDropDownList
        ItemHeight = 13
        TabOrder = 1
        Items.Strings = (
          'WHITEISZERO/Gray'
          'BLACKISZERO/Gray'
          'RGB'
          'RGBPALETTE'
          'TRANSPMASK'
          'CMYK'
          'YCBCR'
          'CIELAB')
        OnChange = ComboBox2Click
      end
      object Label19: TLabel
        Left = 260
        Top = 2
        Width = 70
        Height = 13
        AutoSize = False
        Caption = 'Colors:'
        Transparent = True
      end
      object ComboBox4: TComboBox
        Left = 260
        Top = 16
        Width = 70
        Height = 21
        Style = csDropDownList
        ItemHeight = 13
        TabOrder = 2
        Items.Strings = (
          'B/W'
          '16'
          '256'
          '65536'
          '16M')
        OnChange = ComboBox2Click
      end
      object Label6: TLabel
        Left = 8
        Top = 45
        Width = 130
        Height = 13
        AutoSize = False
        Caption = 'Image index:'
        Transparent = True
      end
      object Edit1: TEdit
        Left = 140
        Top = 42
        Width = 44
        Height = 21
        TabOrder = 3
        Text = '0'
        OnChange = ComboBox2Click
      end
      object UpDown1: TUpDown
        Left = 184
        Top = 42
        Width = 16
        Height = 21
        Associate = Edit1
        Max = 1000
        TabOrder = 4
        Thousands = False
      end
      object GroupBox1: TGroupBox
        Left = 6
        Top = 66
        Width = 399
        Height = 84
        Caption = ' Scanned document info '
        TabOrder = 5
        object Label12: TLabel
          Left = 8
          Top = 17
          Width = 80
          Height = 13
          AutoSize = False
          Caption = 'Name:'
          Transparent = True
        end
        object Edit4: TEdit
          Left = 90
          Top = 14
          Width = 100
          Height = 21
          TabOrder = 0
          Text = ''
          OnChange = ComboBox2Click
        end
        object Label13: TLabel
          Left = 196
          Top = 17
          Width = 86
          Height = 13
          AutoSize = False
          Caption = 'Description:'
          Transparent = True
        end
        object Edit5: TEdit
          Left = 284
          Top = 14
          Width = 111
          Height = 21
          TabOrder = 1
          Text = ''
          OnChange = ComboBox2Click
        end
        object Label14: TLabel
          Left = 8
          Top = 40
          Width = 112
          Height = 13
          AutoSize = False
          Caption = 'Page name:'
          Transparent = True
        end
        object Edit6: TEdit
          Left = 122
          Top = 37
          Width = 68
          Height = 21
          TabOrder = 2
          Text = ''
          OnChange = ComboBox2Click
        end
        object Label15: TLabel
          Left = 196
          Top = 40
          Width = 112
          Height = 13
          AutoSize = False
          Caption = 'Page number:'
          Transparent = True
        end
        object Edit7: TEdit
          Left = 310
          Top = 37
          Width = 30
          Height = 21
          TabOrder = 3
          Text = '0'
          OnChange = ComboBox2Click
        end
        object Label16: TLabel
          Left = 342
          Top = 40
          Width = 22
          Height = 13
          AutoSize = False
          Caption = 'of'
          Transparent = True
        end
        object Edit8: TEdit
          Left = 366
          Top = 37
          Width = 29
          Height = 21
          TabOrder = 4
          Text = '0'
          OnChange = ComboBox2Click
        end
        object Label8: TLabel
          Left = 8
          Top = 63
          Width = 168
          Height = 13
          AutoSize = False
          Caption = 'Horiz. Position (inch):'
          Transparent = True
        end
        object Edit2: TEdit
          Left = 178
          Top = 60
          Width = 26
          Height = 21
          TabOrder = 5
          Text = '0'
          OnChange = ComboBox2Click
        end
        object Label10: TLabel
          Left = 208
          Top = 63
          Width = 160
          Height = 13
          AutoSize = False
          Caption = 'Vert. Position (inch):'
          Transparent = True
        end
        object Edit3: TEdit
          Left = 369
          Top = 60
          Width = 26
          Height = 21
          TabOrder = 6
          Text = '0'
          OnChange = ComboBox2Click
        end
      end
      object Label9: TLabel
        Left = 8
        Top = 152
        Width = 137
        Height = 13
        AutoSize = False
        Caption = 'Original size:'
        Transparent = True
      end
      object Label11: TLabel
        Left = 8
        Top = 168
        Width = 137
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
      object Label17: TLabel
        Left = 150
        Top = 152
        Width = 150
        Height = 13
        AutoSize = False
        Caption = 'Compressed size:'
        Transparent = True
      end
      object Label18: TLabel
        Left = 150
        Top = 168
        Width = 150
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
    end
    object TabSheetTIFF2: TTabSheet
      Caption = 'TIFF'
      object Label81: TLabel
        Left = 8
        Top = 4
        Width = 118
        Height = 13
        AutoSize = False
        Caption = 'Compression:'
        Transparent = True
      end
      object ComboBox16: TComboBox
        Left = 8
        Top = 18
        Width = 118
        Height = 21
        Style = csDropDownList
        ItemHeight = 13
        TabOrder = 0
        Items.Strings = (
          'UNCOMPRESSED'
          'CCITT1D'
          'G3FAX1D'
          'G3FAX2D'
          'G4FAX'
          'LZW'
          'JPEG'
          'PACKBITS'
          'ZIP')
        OnChange = ComboBox16Change
      end
      object Label82: TLabel
        Left = 130
        Top = 4
        Width = 110
        Height = 13
        AutoSize = False
        Caption = 'Colors:'
        Transparent = True
      end
      object ComboBox17: TComboBox
        Left = 130
        Top = 18
        Width = 110
        Height = 21
        Style = csDropDownList
        ItemHeight = 13
        TabOrder = 1
        Items.Strings = (
          '2'
          '16'
          '256'
          '16777216')
        OnChange = ComboBox16Change
      end
      object Label77: TLabel
        Left = 8
        Top = 61
        Width = 137
        Height = 13
        AutoSize = False
        Caption = 'Original size:'
        Transparent = True
      end
      object Label78: TLabel
        Left = 8
        Top = 77
        Width = 137
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
      object Label79: TLabel
        Left = 150
        Top = 61
        Width = 150
        Height = 13
        AutoSize = False
        Caption = 'Compressed size:'
        Transparent = True
      end
      object Label80: TLabel
        Left = 150
        Top = 77
        Width = 150
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
    end
    object TabSheetGIF1: TTabSheet
      Caption = 'GIF'
      object Label21: TLabel
        Left = 8
        Top = 2
        Width = 80
        Height = 13
        AutoSize = False
        Caption = 'Colors:'
        Transparent = True
      end
      object ComboBox5: TComboBox
        Left = 8
        Top = 16
        Width = 80
        Height = 21
        Style = csDropDownList
        ItemHeight = 13
        TabOrder = 0
        Items.Strings = (
          'B/W'
          '4'
          '8'
          '16'
          '32'
          '64'
          '128'
          '256')
        OnChange = ComboBox5Click
      end
      object Label20: TLabel
        Left = 94
        Top = 2
        Width = 128
        Height = 13
        AutoSize = False
        Caption = 'Image index:'
        Transparent = True
      end
      object Edit9: TEdit
        Left = 94
        Top = 16
        Width = 44
        Height = 21
        TabOrder = 1
        Text = '0'
        OnChange = ComboBox5Click
      end
      object UpDown2: TUpDown
        Left = 138
        Top = 16
        Width = 16
        Height = 21
        Associate = Edit9
        Max = 1000
        TabOrder = 2
        Thousands = False
      end
      object CheckBox4: TCheckBox
        Left = 226
        Top = 2
        Width = 178
        Height = 17
        Caption = '&Transparent:'
        TabOrder = 3
        OnClick = ComboBox5Click
      end
      object Label34: TLabel
        Left = 226
        Top = 24
        Width = 132
        Height = 13
        AutoSize = False
        Caption = 'Transparent color:'
        Transparent = True
      end
      object Panel3: TPanel
        Left = 362
        Top = 20
        Width = 40
        Height = 21
        BevelOuter = bvLowered
        Color = clWhite
        ParentBackground = False
        TabOrder = 4
        OnClick = Panel3Click
      end
      object Label35: TLabel
        Left = 8
        Top = 49
        Width = 100
        Height = 13
        AutoSize = False
        Caption = 'Background:'
        Transparent = True
      end
      object Panel4: TPanel
        Left = 110
        Top = 45
        Width = 40
        Height = 21
        BevelOuter = bvLowered
        Color = clWhite
        ParentBackground = False
        TabOrder = 5
        OnClick = Panel4Click
      end
      object CheckBox5: TCheckBox
        Left = 226
        Top = 47
        Width = 178
        Height = 17
        Caption = 'I&nterlaced:'
        TabOrder = 6
        OnClick = ComboBox5Click
      end
      object GroupBox2: TGroupBox
        Left = 8
        Top = 72
        Width = 395
        Height = 64
        Caption = ' Advanced '
        TabOrder = 7
        object Label31: TLabel
          Left = 8
          Top = 16
          Width = 122
          Height = 13
          AutoSize = False
          Caption = 'Horiz. Position:'
          Transparent = True
        end
        object Edit10: TEdit
          Left = 8
          Top = 32
          Width = 50
          Height = 21
          TabOrder = 0
          Text = '0'
          OnChange = ComboBox5Click
        end
        object Label32: TLabel
          Left = 134
          Top = 16
          Width = 122
          Height = 13
          AutoSize = False
          Caption = 'Vert. Position:'
          Transparent = True
        end
        object Edit11: TEdit
          Left = 134
          Top = 32
          Width = 50
          Height = 21
          TabOrder = 1
          Text = '0'
          OnChange = ComboBox5Click
        end
        object Label33: TLabel
          Left = 260
          Top = 16
          Width = 131
          Height = 13
          AutoSize = False
          Caption = 'Delay time:'
          Transparent = True
        end
        object Edit12: TEdit
          Left = 260
          Top = 32
          Width = 50
          Height = 21
          TabOrder = 2
          Text = '0'
          OnChange = ComboBox5Click
        end
        object Label36: TLabel
          Left = 314
          Top = 35
          Width = 60
          Height = 13
          AutoSize = False
          Caption = '1/100 s'
          Transparent = True
        end
      end
      object Label22: TLabel
        Left = 8
        Top = 142
        Width = 137
        Height = 13
        AutoSize = False
        Caption = 'Original size:'
        Transparent = True
      end
      object Label28: TLabel
        Left = 8
        Top = 158
        Width = 137
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
      object Label29: TLabel
        Left = 150
        Top = 142
        Width = 150
        Height = 13
        AutoSize = False
        Caption = 'Compressed size:'
        Transparent = True
      end
      object Label30: TLabel
        Left = 150
        Top = 158
        Width = 150
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
    end
    object TabSheetGIF2: TTabSheet
      Caption = 'GIF'
      object Label87: TLabel
        Left = 8
        Top = 4
        Width = 110
        Height = 13
        AutoSize = False
        Caption = 'Colors:'
        Transparent = True
      end
      object ComboBox18: TComboBox
        Left = 8
        Top = 18
        Width = 80
        Height = 21
        Style = csDropDownList
        ItemHeight = 13
        TabOrder = 0
        Items.Strings = (
          'B/W'
          '4'
          '8'
          '16'
          '32'
          '64'
          '128'
          '256')
        OnChange = ComboBox18Change
      end
      object Label83: TLabel
        Left = 8
        Top = 61
        Width = 137
        Height = 13
        AutoSize = False
        Caption = 'Original size:'
        Transparent = True
      end
      object Label84: TLabel
        Left = 8
        Top = 77
        Width = 137
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
      object Label85: TLabel
        Left = 150
        Top = 61
        Width = 150
        Height = 13
        AutoSize = False
        Caption = 'Compressed size:'
        Transparent = True
      end
      object Label86: TLabel
        Left = 150
        Top = 77
        Width = 150
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
    end
    object TabSheetBMP1: TTabSheet
      Caption = 'BMP'
      object Label37: TLabel
        Left = 8
        Top = 4
        Width = 118
        Height = 13
        AutoSize = False
        Caption = 'Compression:'
        Transparent = True
      end
      object ComboBox6: TComboBox
        Left = 8
        Top = 18
        Width = 118
        Height = 21
        Style = csDropDownList
        ItemHeight = 13
        TabOrder = 0
        Items.Strings = (
          'UNCOMPRESSED'
          'RLE')
        OnChange = ComboBox6Change
      end
      object Label38: TLabel
        Left = 130
        Top = 4
        Width = 110
        Height = 13
        AutoSize = False
        Caption = 'Colors:'
        Transparent = True
      end
      object ComboBox7: TComboBox
        Left = 130
        Top = 18
        Width = 110
        Height = 21
        Style = csDropDownList
        ItemHeight = 13
        TabOrder = 1
        Items.Strings = (
          'B/W'
          '16'
          '256'
          '16M'
          '16M (32bit)')
        OnChange = ComboBox6Change
      end
      object Label39: TLabel
        Left = 8
        Top = 142
        Width = 137
        Height = 13
        AutoSize = False
        Caption = 'Original size:'
        Transparent = True
      end
      object Label40: TLabel
        Left = 8
        Top = 158
        Width = 137
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
      object Label41: TLabel
        Left = 150
        Top = 142
        Width = 150
        Height = 13
        AutoSize = False
        Caption = 'Compressed size:'
        Transparent = True
      end
      object Label42: TLabel
        Left = 150
        Top = 158
        Width = 150
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
    end
    object TabSheetPCX1: TTabSheet
      Caption = 'PCX'
      object Label43: TLabel
        Left = 8
        Top = 4
        Width = 118
        Height = 13
        AutoSize = False
        Caption = 'Compression:'
        Transparent = True
      end
      object ComboBox8: TComboBox
        Left = 8
        Top = 18
        Width = 118
        Height = 21
        Style = csDropDownList
        ItemHeight = 13
        TabOrder = 0
        Items.Strings = (
          'UNCOMPRESSED'
          'RLE')
        OnChange = ComboBox8Change
      end
      object Label44: TLabel
        Left = 130
        Top = 4
        Width = 110
        Height = 13
        AutoSize = False
        Caption = 'Colors:'
        Transparent = True
      end
      object ComboBox9: TComboBox
        Left = 130
        Top = 18
        Width = 110
        Height = 21
        Style = csDropDownList
        ItemHeight = 13
        TabOrder = 1
        Items.Strings = (
          'B/W'
          '16'
          '256'
          '16M')
        OnChange = ComboBox8Change
      end
      object Label45: TLabel
        Left = 8
        Top = 142
        Width = 137
        Height = 13
        AutoSize = False
        Caption = 'Original size:'
        Transparent = True
      end
      object Label46: TLabel
        Left = 8
        Top = 158
        Width = 137
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
      object Label47: TLabel
        Left = 150
        Top = 142
        Width = 150
        Height = 13
        AutoSize = False
        Caption = 'Compressed size:'
        Transparent = True
      end
      object Label48: TLabel
        Left = 150
        Top = 158
        Width = 150
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
    end
    object TabSheetPNG1: TTabSheet
      Caption = 'PNG'
      object Label49: TLabel
        Left = 8
        Top = 4
        Width = 100
        Height = 13
        AutoSize = False
        Caption = 'Colors:'
        Transparent = True
      end
      object ComboBox10: TComboBox
        Left = 8
        Top = 18
        Width = 90
        Height = 21
        Style = csDropDownList
        ItemHeight = 13
        TabOrder = 0
        Items.Strings = (
          'B/W'
          '256'
          '16M')
        OnChange = ComboBox10Change
      end
      object Label54: TLabel
        Left = 110
        Top = 4
        Width = 110
        Height = 13
        AutoSize = False
        Caption = 'Background:'
        Transparent = True
      end
      object Panel1: TPanel
        Left = 110
        Top = 18
        Width = 40
        Height = 21
        BevelOuter = bvLowered
        Color = clWhite
        ParentBackground = False
        TabOrder = 1
        OnClick = Panel1Click
      end
      object GroupBox3: TGroupBox
        Left = 8
        Top = 48
        Width = 395
        Height = 64
        Caption = ' Advanced '
        TabOrder = 2
        object Label55: TLabel
          Left = 8
          Top = 16
          Width = 100
          Height = 13
          AutoSize = False
          Caption = 'Filter:'
          Transparent = True
        end
        object ComboBox11: TComboBox
          Left = 8
          Top = 32
          Width = 90
          Height = 21
          Style = csDropDownList
          ItemHeight = 13
          TabOrder = 0
          Items.Strings = (
            'None'
            'Sub'
            'Paeth')
          OnChange = ComboBox10Change
        end
        object CheckBox6: TCheckBox
          Left = 110
          Top = 34
          Width = 130
          Height = 17
          Caption = 'I&nterlaced'
          TabOrder = 1
          OnClick = ComboBox10Change
        end
        object Label56: TLabel
          Left = 250
          Top = 16
          Width = 135
          Height = 13
          AutoSize = False
          Caption = 'Compression:'
          Transparent = True
        end
        object ComboBox12: TComboBox
          Left = 250
          Top = 32
          Width = 90
          Height = 21
          Style = csDropDownList
          ItemHeight = 13
          TabOrder = 2
          Items.Strings = (
            'None'
            '1'
            '2'
            '3'
            '4'
            '5'
            '6'
            '7'
            '8'
            'Max')
          OnChange = ComboBox10Change
        end
      end
      object Label50: TLabel
        Left = 8
        Top = 142
        Width = 137
        Height = 13
        AutoSize = False
        Caption = 'Original size:'
        Transparent = True
      end
      object Label51: TLabel
        Left = 8
        Top = 158
        Width = 137
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
      object Label52: TLabel
        Left = 150
        Top = 142
        Width = 150
        Height = 13
        AutoSize = False
        Caption = 'Compressed size:'
        Transparent = True
      end
      object Label53: TLabel
        Left = 150
        Top = 158
        Width = 150
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
    end
    object TabSheetTGA1: TTabSheet
      Caption = 'TGA'
      object Label62: TLabel
        Left = 8
        Top = 4
        Width = 100
        Height = 13
        AutoSize = False
        Caption = 'Colors:'
        Transparent = True
      end
      object ComboBox14: TComboBox
        Left = 8
        Top = 18
        Width = 90
        Height = 21
        Style = csDropDownList
        ItemHeight = 13
        TabOrder = 0
        Items.Strings = (
          'B/W'
          '256'
          '16M')
        OnClick = ComboBox14Click
      end
      object Label63: TLabel
        Left = 110
        Top = 4
        Width = 110
        Height = 13
        AutoSize = False
        Caption = 'Background:'
        Transparent = True
      end
      object Panel5: TPanel
        Left = 110
        Top = 18
        Width = 40
        Height = 21
        BevelOuter = bvLowered
        Color = clWhite
        ParentBackground = False
        TabOrder = 1
        OnClick = Panel5Click
      end
      object CheckBox1: TCheckBox
        Left = 230
        Top = 20
        Width = 170
        Height = 17
        Caption = 'Compression:'
        TabOrder = 2
        OnClick = ComboBox14Click
      end
      object Label64: TLabel
        Left = 8
        Top = 48
        Width = 180
        Height = 13
        AutoSize = False
        Caption = '&Name:'
        Transparent = True
      end
      object Edit13: TEdit
        Left = 8
        Top = 62
        Width = 180
        Height = 21
        TabOrder = 3
        Text = ''
        OnChange = ComboBox14Click
      end
      object Label65: TLabel
        Left = 200
        Top = 48
        Width = 200
        Height = 13
        AutoSize = False
        Caption = '&Description:'
        Transparent = True
      end
      object Edit14: TEdit
        Left = 200
        Top = 62
        Width = 200
        Height = 21
        TabOrder = 4
        Text = ''
        OnChange = ComboBox14Click
      end
      object Label58: TLabel
        Left = 8
        Top = 142
        Width = 137
        Height = 13
        AutoSize = False
        Caption = 'Original size:'
        Transparent = True
      end
      object Label59: TLabel
        Left = 8
        Top = 158
        Width = 137
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
      object Label60: TLabel
        Left = 150
        Top = 142
        Width = 150
        Height = 13
        AutoSize = False
        Caption = 'Compressed size:'
        Transparent = True
      end
      object Label61: TLabel
        Left = 150
        Top = 158
        Width = 150
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
    end
    object TabSheetJ20001: TTabSheet
      Caption = 'JPEG2000'
      object Label66: TLabel
        Left = 8
        Top = 4
        Width = 200
        Height = 13
        AutoSize = False
        Caption = 'Rate:'
        Transparent = True
      end
      object TrackBar1: TTrackBar
        Left = 8
        Top = 18
        Width = 250
        Height = 30
        Max = 1000
        Frequency = 20
        TabOrder = 0
        ThumbLength = 10
        OnChange = TrackBar1Change
      end
      object Edit15: TEdit
        Left = 264
        Top = 22
        Width = 50
        Height = 21
        TabOrder = 1
        Text = '0'
        OnChange = Edit15Change
      end
      object Label71: TLabel
        Left = 8
        Top = 52
        Width = 110
        Height = 13
        AutoSize = False
        Caption = 'P&hotometric:'
        Transparent = True
      end
      object ComboBox15: TComboBox
        Left = 8
        Top = 66
        Width = 110
        Height = 21
        Style = csDropDownList
        ItemHeight = 13
        TabOrder = 2
        Items.Strings = (
          'GrayScale'
          'RGB'
          'YCbCr')
        OnChange = TrackBar1Change
      end
      object Label67: TLabel
        Left = 8
        Top = 142
        Width = 137
        Height = 13
        AutoSize = False
        Caption = 'Original size:'
        Transparent = True
      end
      object Label68: TLabel
        Left = 8
        Top = 158
        Width = 137
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
      object Label69: TLabel
        Left = 150
        Top = 142
        Width = 150
        Height = 13
        AutoSize = False
        Caption = 'Compressed size:'
        Transparent = True
      end
      object Label70: TLabel
        Left = 150
        Top = 158
        Width = 150
        Height = 13
        AutoSize = False
        Caption = '---'
        Transparent = True
      end
    end
  end
  object Button1: TButton
    Left = 426
    Top = 15
    Width = 97
    Height = 23
    Caption = 'OK'
    TabOrder = 2
    Default = True
    ModalResult = 1
    OnClick = Button1Click
  end
  object Button2: TButton
    Left = 426
    Top = 43
    Width = 97
    Height = 23
    Caption = 'Cancel'
    TabOrder = 3
    Cancel = True
    ModalResult = 2
  end
  object Button3: TButton
    Left = 426
    Top = 76
    Width = 97
    Height = 23
    Caption = '&Preview'
    TabOrder = 4
    OnClick = Button3Click
  end
  object Button4: TButton
    Left = 426
    Top = 106
    Width = 97
    Height = 23
    Caption = '&Apply'
    TabOrder = 5
    OnClick = Button4Click
  end
  object chkLockPreview: TCheckBox
    Left = 12
    Top = 398
    Width = 220
    Height = 17
    Hint = 'Automatically updates your preview with the changes you have selected'
    Caption = 'Lock Preview'
    TabOrder = 6
    OnClick = SpeedButton1Click
  end
  object ColorDialog1: TColorDialog
  end
end
