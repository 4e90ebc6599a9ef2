CREATE TABLE "KORU"."D_KANOPE" (
  "ID" bigint NOT NULL,
  "ONO" integer NOT NULL,
  "RNO" integer NOT NULL,
  "OPEDTE" timestamp with time zone,
  "OPENM" character varying(200),
  "KCODE" character varying(12),
  "OPEDR1" character varying(24),
  "OPEDR2" character varying(24),
  "JYO1" character varying(24),
  "JYO2" character varying(24),
  "COMM" character varying(200),
  "DELKBN" integer,
  "INSDTM" timestamp with time zone,
  "INSUSERID" character varying(24),
  "DELDTM" timestamp with time zone,
  "DELUSERID" character varying(24),
  CONSTRAINT "D_KANOPE_pkey" PRIMARY KEY ("ID", "ONO", "RNO")
);
ALTER TABLE "KORU"."D_KANOPE" OWNER TO postgres;
COMMENT ON TABLE "KORU"."D_KANOPE" IS '患者手術情報';
COMMENT ON COLUMN "KORU"."D_KANOPE"."ID" IS '患者ID';
COMMENT ON COLUMN "KORU"."D_KANOPE"."ONO" IS '手術連番';
COMMENT ON COLUMN "KORU"."D_KANOPE"."RNO" IS '履歴連番';
COMMENT ON COLUMN "KORU"."D_KANOPE"."OPEDTE" IS '手術日';
COMMENT ON COLUMN "KORU"."D_KANOPE"."OPENM" IS '手術名';
COMMENT ON COLUMN "KORU"."D_KANOPE"."KCODE" IS 'Kコード';
COMMENT ON COLUMN "KORU"."D_KANOPE"."OPEDR1" IS '術者1';
COMMENT ON COLUMN "KORU"."D_KANOPE"."OPEDR2" IS '術者2';
COMMENT ON COLUMN "KORU"."D_KANOPE"."JYO1" IS '助手1';
COMMENT ON COLUMN "KORU"."D_KANOPE"."JYO2" IS '助手2';
COMMENT ON COLUMN "KORU"."D_KANOPE"."COMM" IS 'コメント';
COMMENT ON COLUMN "KORU"."D_KANOPE"."DELKBN" IS '削除区分';
COMMENT ON COLUMN "KORU"."D_KANOPE"."INSDTM" IS '登録日時';
COMMENT ON COLUMN "KORU"."D_KANOPE"."INSUSERID" IS '登録ユーザーID';
COMMENT ON COLUMN "KORU"."D_KANOPE"."DELDTM" IS '削除日時';
COMMENT ON COLUMN "KORU"."D_KANOPE"."DELUSERID" IS '削除ユーザーID';
