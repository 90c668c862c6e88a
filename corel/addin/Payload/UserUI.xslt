<?xml version="1.0" encoding="utf-8"?>
<!-- Places the add-in's host control on a command bar of CorelDRAW's workspace, unless an
     earlier run put it there already. The configuration is copied unchanged otherwise. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:frmwrk="Corel Framework Data"
                exclude-result-prefixes="frmwrk">
  <xsl:output method="xml" encoding="UTF-8" indent="yes"/>

  <frmwrk:uiconfig>
    <frmwrk:compositeNode xPath="/uiConfig/commandBars/commandBarData[@guid='c2b44f69-6dec-444e-a37e-5dbf7ff43dae']"/>
  </frmwrk:uiconfig>

  <xsl:variable name="hostGuid" select="'8fb26f01-34e1-4a70-96db-2f0c73df1531'"/>

  <xsl:template match="node()|@*">
    <xsl:copy>
      <xsl:apply-templates select="node()|@*"/>
    </xsl:copy>
  </xsl:template>

  <xsl:template match="uiConfig/commandBars/commandBarData[@guid='c2b44f69-6dec-444e-a37e-5dbf7ff43dae']/toolbar">
    <xsl:copy>
      <xsl:apply-templates select="@*|node()"/>
      <xsl:if test="not(item[@guidRef=$hostGuid])">
        <item guidRef="8fb26f01-34e1-4a70-96db-2f0c73df1531"/>
      </xsl:if>
    </xsl:copy>
  </xsl:template>
</xsl:stylesheet>
